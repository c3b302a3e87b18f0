#include "board/state_file.h"

#include "board/state_text.h"
#include "board/whole_file.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace velmsim {
namespace {

constexpr wchar_t kVariable[] = L"VELMSIM_STATE";
constexpr unsigned kDefaultLockWaitMs = 5000;
constexpr unsigned kParkLimitMs = 60000;
constexpr unsigned kReplaceTries = 100;  // 10 ms apart

// Milliseconds since 1601, UTC.
uint64_t WallClockMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000;
}

std::wstring Widened(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

constexpr unsigned kLongestLockWaitMs = 600000;

// VELMSIM_STATE_LOCK_MS: plain decimal digits, 0 to kLongestLockWaitMs; what
// is wrong with it otherwise (a sign, a blank, a unit would be a guess).
std::wstring ReadLockWaitMs(unsigned& ms)
{
    constexpr wchar_t kName[] = L"VELMSIM_STATE_LOCK_MS";
    const std::wstring text = Variable(kName);
    ms = kDefaultLockWaitMs;
    if (text.empty()) return {};
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9' || (value = value * 10 + unsigned(c - L'0')) > kLongestLockWaitMs)
            return std::wstring(kName) + L"=" + text + L": must be a whole number of milliseconds from 0 to " +
                   std::to_wstring(kLongestLockWaitMs) + L"; every call fails";
    }
    ms = unsigned(value);
    return {};
}

StateBoard StateBoardOf(const Board& board)
{
    return {board.Profile().name, board.ProfileHash(), board.Profile().fans.size(),
            board.Profile().temperatures.size()};
}

BoardFile FileOf(const Model& model, uint64_t generation)
{
    BoardFile file;
    file.profile = StateBoardOf(model.board());
    file.generation = generation;
    file.clockMs = model.Clock().NowMs();
    file.savedAtMs = WallClockMs();
    file.board = model.board().State();
    Model initial;
    model.ForEachRegister([&](VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value) {
        // What a recording gives a register is no state of the board's.
        if (value != initial.Peek(space, a, b) && !model.Replays(space, a, b))
            file.registers.push_back({SpaceId(space), a, b, value});
    });
    return file;
}

Model ModelOf(const BoardFile& file)
{
    Model model;
    for (const SavedRegister& r : file.registers) model.Poke(VelmSimSpace(r.space), r.a, r.b, r.value);
    // The registers were poked, which holds them; the file says which are.
    model.board().Restore(file.board);
    return model;
}

bool writeFile(const std::wstring& path, const std::string& text)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    return file.Valid() && WriteFile(file.Get(), text.data(), DWORD(text.size()), &done, nullptr) &&
           done == text.size() && FlushFileBuffers(file.Get());
}

// The file a path names, through any links: a state file that is a link is
// saved through it, the link left a link and its target given the board.
std::wstring TargetOf(const std::wstring& path)
{
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return path;
    std::wstring target(GetFinalPathNameByHandleW(file.Get(), nullptr, 0, FILE_NAME_NORMALIZED), L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file.Get(), target.data(), DWORD(target.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= target.size()) return path;
    target.resize(length);
    return target;
}

// A process that has the file open for a moment (one resolving its link
// before it locks, a virus scanner) makes the replace fail: it is tried
// again for a while.
bool Replace(const std::wstring& temporary, const std::wstring& target)
{
    for (unsigned tries = 0;; ++tries) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || tries == kReplaceTries) return false;
        Sleep(10);
    }
}

// The lock beside the file a save replaces: a process that names the board
// by a link and one that names its target share one lock.
// The path as given when it is no link, so that messages name it so.
std::wstring LockPathOf(const std::wstring& path)
{
    std::wstring target = TargetOf(path);
    if (target.rfind(L"\\\\?\\", 0) == 0) target.erase(0, 4);
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    const bool same = length && length < MAX_PATH &&
                      CompareStringOrdinal(full, int(length), target.c_str(), int(target.size()), TRUE) == CSTR_EQUAL;
    return (same ? path : target) + L".lock";
}

}  // namespace

SharedState::SharedState()
    : path_(Variable(kVariable)), lockPath_(LockPathOf(path_)), parkPath_(Variable(L"VELMSIM_STATE_PARK"))
{
    if (!path_.empty()) settingsProblem_ = problem_ = ReadLockWaitMs(lockWaitMs_);
}

void SharedState::Give(std::wstring problem)
{
    problem_ = std::move(problem);
    broken_ = true;
}

void SharedState::Enter(Model& model)
{
    if (path_.empty() || broken_ || !settingsProblem_.empty()) return;
    // Without a lock file the file is read as it is (OpenLock says why).
    if (!OpenLock() || Lock()) Load(model);
}

// Open for the process's life once made; until then tried at every call,
// since a folder read-only now may not stay so.
bool SharedState::OpenLock()
{
    if (lock_ != INVALID_HANDLE_VALUE) return true;
    lock_ = CreateFileW(lockPath_.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    unlocked_ = lock_ == INVALID_HANDLE_VALUE;
    // Nobody can save without the lock file, so FILE read without it is
    // whole; a write could not be kept from another's, so writes fail.
    if (unlocked_)
        problem_ = L"VELMSIM_STATE: cannot open the lock file " + lockPath_ + L" " + LastError() +
                   L"; the file is read without it and every write fails";
    return !unlocked_;
}

// A process that stopped holding the lock must not stop every other: the
// wait is bounded, and not waited again until the lock was had, since the
// calls of one command would otherwise each wait it; a process that lives
// on waits again once the holder has gone.
bool SharedState::Lock()
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        OVERLAPPED whole = {};
        if (LockFileEx(lock_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            waitedInVain_ = false;
            return locked_ = true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            problem_ = L"VELMSIM_STATE: cannot lock " + lockPath_ + L" " + LastError() + L"; the call fails";
            return false;
        }
        const ULONGLONG waited = GetTickCount64() - start;
        if (waitedInVain_ || waited >= lockWaitMs_) {
            if (!waitedInVain_)
                lockProblem_ = L"VELMSIM_STATE: " + lockPath_ + L" stayed locked by another process for " +
                               std::to_wstring(waited) + L" ms; the call fails";
            waitedInVain_ = true;
            problem_ = lockProblem_;
            return false;
        }
        Sleep(10);
    }
}

void SharedState::Leave()
{
    if (!locked_) return;
    OVERLAPPED whole = {};
    UnlockFileEx(lock_, 0, 1, 0, &whole);
    locked_ = false;
}

void SharedState::Load(Model& model)
{
    const std::wstring ownBoard = L"; the file is left as it is and this process keeps a board of its own, whose "
                                  L"writes fail";
    std::string text;
    switch (ReadWholeFile(path_, kMaxStateFileBytes, text)) {
    case FileRead::Missing:
        // Deleted since, or a failed save left its board behind: a missing
        // file is the initial board, to this process as to a new one.
        if (unsaved_ || seen_) {
            Model initial;
            initial.replay(model.TakeReplay());
            initial.Clock() = model.Clock();
            model = std::move(initial);
            unsaved_ = false;
            seen_.reset();
        }
        return;
    case FileRead::TooLarge:
        return Give(L"VELMSIM_STATE: " + path_ + L": larger than a state file may be (" +
                    std::to_wstring(kMaxStateFileBytes >> 20) + L" MiB)" + ownBoard);
    case FileRead::NoMemory:
        return Give(L"VELMSIM_STATE: " + path_ + L": too large for this process's memory" + ownBoard);
    case FileRead::Failed:
        return Give(L"VELMSIM_STATE: cannot read " + path_ + L" " + LastError() + ownBoard);
    case FileRead::Done:
        break;
    }
    // The text itself, not its generation: a file deleted and made again
    // by another process starts from generation 1 again.
    if (!unsaved_ && seen_ == text) return;
    StateRead read;
    Model loaded;
    try {
        read = ReadStateText(text, StateBoardOf(model.board()));
        if (read.problem.empty()) loaded = ModelOf(read.file);
    } catch (const std::bad_alloc&) {
        read.problem = "too large for this process's memory";
    }
    if (!read.problem.empty()) return Give(L"VELMSIM_STATE: " + path_ + L": " + Widened(read.problem) + ownBoard);
    // The clock's mode and the recording replayed are this process's. The
    // board lived on since it was saved; and board time never runs back.
    const uint64_t clockMs = read.file.clockMs, savedAtMs = read.file.savedAtMs;
    generation_ = read.file.generation;
    loaded.replay(model.TakeReplay());
    const uint64_t sinceSaved = std::max(WallClockMs(), savedAtMs) - savedAtMs;
    loaded.Clock() = model.Clock();
    if (clockMs + sinceSaved > model.Clock().NowMs()) loaded.Clock().SetTo(clockMs + sinceSaved);
    model = std::move(loaded);
    unsaved_ = false;
    seen_ = std::move(text);
}

bool SharedState::Save(const Model& model)
{
    if (path_.empty()) return true;
    if (!Durable()) return false;
    StateText text;
    try {
        text = WriteStateText(FileOf(model, NextGeneration()));
    } catch (const std::bad_alloc&) {
        text = {{}, "too large for this process's memory"};
    }
    // What could not be read back is never written.
    if (text.problem.empty() && text.text.size() > kMaxStateFileBytes)
        text = {{},
                "the board would be larger than a state file may be (" + std::to_string(kMaxStateFileBytes >> 20) +
                    " MiB)"};
    if (!text.problem.empty()) {
        problem_ = L"VELMSIM_STATE: " + path_ + L": " + Widened(text.problem) + L"; not saved, the write is undone";
        unsaved_ = true;
        return false;
    }
    Park();
    if (!Write(text.text)) {
        problem_ = L"VELMSIM_STATE: cannot save " + path_ + L" " + LastError() + L"; the write is undone";
        unsaved_ = true;
        return false;
    }
    generation_ = NextGeneration();
    seen_ = std::move(text.text);
    return true;
}

bool SharedState::Write(const std::string& text)
{
    const std::wstring target = TargetOf(path_);
    const std::wstring temporary = target + L".tmp";
    if (writeFile(temporary, text) && Replace(temporary, target)) return true;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
}

void SharedState::Park() const
{
    if (parkPath_.empty()) return;
    Handle(CreateFileW(parkPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    for (unsigned waited = 0; waited < kParkLimitMs && GetFileAttributesW(parkPath_.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 10)
        Sleep(10);
}

}  // namespace velmsim
