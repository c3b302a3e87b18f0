#include "board/state_file.h"

#include "board/spaces.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace velmsim {
namespace {

constexpr std::string_view kHeader = "velmsim-state 1";
constexpr wchar_t kVariable[] = L"VELMSIM_STATE";

constexpr std::string_view kBankNames[] = {"hwm", "ec"}; // by Bank0

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() {
        if (valid())
            CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Milliseconds since 1601, UTC.
uint64_t wallClockMs() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000;
}

// Says what failed, with the calling thread's last error.
std::wstring errorText(const wchar_t *what, const std::wstring &path) {
    const DWORD error = GetLastError();
    return std::wstring(L"VELMSIM_STATE: ") + what + L" " + path + L" (error " + std::to_wstring(error) + L")";
}

// ---- the text of a board ----

class Writer {
public:
    template <class... Args>
    void line(const char *format, Args... args) {
        char piece[128];
        std::snprintf(piece, sizeof piece, format, args...);
        text_ += piece;
        text_ += '\n';
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

std::string textOf(const Model &model, uint64_t generation) {
    Writer w;
    const BoardState &board = model.board().state();
    w.line("%.*s", int(kHeader.size()), kHeader.data());
    w.line("generation %llu", (unsigned long long)generation);
    w.line("seed %lu", (unsigned long)board.seed);
    w.line("clock-ms %llu", (unsigned long long)model.clock().nowMs());
    w.line("saved-at %llu", (unsigned long long)wallClockMs());
    w.line("ticks %llu", (unsigned long long)board.ticks);
    for (size_t row = 0; row < board.fanRpm.size(); ++row)
        w.line("fan %u %.17g", unsigned(row), board.fanRpm[row]);
    for (size_t row = 0; row < board.celsius.size(); ++row)
        w.line("temperature %u %.17g", unsigned(row), board.celsius[row]);
    for (uint16_t key : board.held)
        w.line("held %.*s 0x%x", int(kBankNames[key >> 8].size()), kBankNames[key >> 8].data(), unsigned(key & 0xFF));
    Model initial;
    model.forEachRegister([&](VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value) {
        // What a recording gives a register is no state of the board's.
        if (value != initial.peek(space, a, b) && !model.replays(space, a, b))
            w.line("reg %.*s 0x%lx 0x%lx 0x%llx", int(NameOf(space).size()), NameOf(space).data(), (unsigned long)a,
                   (unsigned long)b, (unsigned long long)value);
    });
    return w.take();
}

std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while ((start = line.find_first_not_of(" \t\r", start)) != std::string_view::npos) {
        size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

std::optional<uint64_t> numberOf(std::string_view word) {
    std::string text(word);
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE)
        return std::nullopt;
    return value;
}

std::optional<double> decimalOf(std::string_view word) {
    std::string text(word);
    char *end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

struct Loaded {
    Model model;
    BoardState board;
    uint64_t generation = 0;
    uint64_t clockMs = 0;
    uint64_t savedAtMs = 0;
};

using Words = std::vector<std::string_view>;

std::optional<uint64_t> numberAt(const Words &words, size_t i, uint64_t limit) {
    std::optional<uint64_t> n = i < words.size() ? numberOf(words[i]) : std::nullopt;
    return n && *n <= limit ? n : std::nullopt;
}

// The lines of one number: its limit and where it goes.
struct NumberItem {
    std::string_view key;
    uint64_t limit;
    void (*take)(Loaded &, uint64_t);
};

const NumberItem kNumberItems[] = {
    {"generation", UINT64_MAX, [](Loaded &l, uint64_t n) { l.generation = n; }},
    {"seed", UINT32_MAX, [](Loaded &l, uint64_t n) { l.board.seed = uint32_t(n); }},
    {"clock-ms", UINT64_MAX, [](Loaded &l, uint64_t n) { l.clockMs = n; }},
    {"saved-at", UINT64_MAX, [](Loaded &l, uint64_t n) { l.savedAtMs = n; }},
    {"ticks", UINT64_MAX, [](Loaded &l, uint64_t n) { l.board.ticks = n; }},
};

// fan ROW RPM, temperature ROW CELSIUS
bool takeRow(const Words &w, std::vector<double> &values) {
    std::optional<uint64_t> row = numberAt(w, 1, values.size() - 1);
    std::optional<double> value = w.size() == 3 ? decimalOf(w[2]) : std::nullopt;
    if (!row || !value)
        return false;
    values[*row] = *value;
    return true;
}

// held hwm|ec INDEX
bool takeHeld(const Words &w, BoardState &board) {
    std::optional<uint64_t> index = numberAt(w, 2, 0xFF);
    if (w.size() != 3 || !index)
        return false;
    for (size_t bank = 0; bank < std::size(kBankNames); ++bank)
        if (w[1] == kBankNames[bank]) {
            board.held.insert(heldKey(Bank0(bank), uint8_t(*index)));
            return true;
        }
    return false;
}

// reg SPACE A B VALUE
bool takeRegister(const Words &w, Model &model) {
    std::optional<uint64_t> a = numberAt(w, 2, UINT32_MAX), b = numberAt(w, 3, UINT32_MAX),
                            value = numberAt(w, 4, UINT64_MAX);
    if (w.size() != 5 || !a || !b || !value)
        return false;
    const SpaceRow *row = FindSpace(w[1]);
    if (!row)
        return false;
    model.poke(row->space, uint32_t(*a), uint32_t(*b), *value);
    return true;
}

// One line of the file into loaded; false: it is malformed.
bool takeLine(const Words &w, Loaded &loaded) {
    for (const NumberItem &item : kNumberItems)
        if (w[0] == item.key) {
            std::optional<uint64_t> n = numberAt(w, 1, item.limit);
            if (w.size() != 2 || !n)
                return false;
            item.take(loaded, *n);
            return true;
        }
    if (w[0] == "fan")
        return takeRow(w, loaded.board.fanRpm);
    if (w[0] == "temperature")
        return takeRow(w, loaded.board.celsius);
    if (w[0] == "held")
        return takeHeld(w, loaded.board);
    return w[0] == "reg" && takeRegister(w, loaded.model);
}

// The file's text into loaded; the message says what is wrong with it.
std::optional<std::wstring> parse(std::string_view text, Loaded &loaded) {
    loaded.board.fanRpm.assign(kFans.size(), NAN);
    loaded.board.celsius.assign(kTemperatures.size(), NAN);
    unsigned lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        Words words = wordsOf(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1 && words != wordsOf(kHeader))
            return L"not a simulated board's state (its first line is not \"velmsim-state 1\")";
        if (lineNumber > 1 && !words.empty() && !takeLine(words, loaded))
            return L"line " + std::to_wstring(lineNumber) + L" is malformed";
    }
    if (lineNumber == 0)
        return L"the file is empty";
    for (const std::vector<double> *values : {&loaded.board.fanRpm, &loaded.board.celsius})
        for (double value : *values)
            if (std::isnan(value))
                return L"a fan or temperature row is missing";
    // The registers were poked, which holds them; the file says which are.
    loaded.model.board().restore(std::move(loaded.board));
    return std::nullopt;
}

std::optional<uint64_t> generationOf(std::string_view text) {
    std::vector<std::string_view> words = wordsOf(text.substr(0, text.find('\n', text.find('\n') + 1)));
    if (words.size() != 4 || words[2] != "generation")
        return std::nullopt;
    return numberOf(words[3]);
}

// ---- files ----

enum class Read { Done, Missing, Failed };

Read readFile(const std::wstring &path, std::string &text) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Read::Missing : Read::Failed;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return Read::Failed;
    text.resize(size_t(size.QuadPart));
    DWORD done = 0;
    return text.empty() || (ReadFile(file.get(), text.data(), DWORD(text.size()), &done, nullptr) && done == text.size())
               ? Read::Done
               : Read::Failed;
}

bool writeFile(const std::wstring &path, const std::string &text) {
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    return file.valid() && WriteFile(file.get(), text.data(), DWORD(text.size()), &done, nullptr) &&
           done == text.size() && FlushFileBuffers(file.get());
}

std::wstring variable(const wchar_t *name) {
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    if (value.empty())
        return value;
    value.resize(GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return value;
}

} // namespace

SharedState::SharedState() : path_(variable(kVariable)) {}

void SharedState::give(std::wstring problem) {
    problem_ = std::move(problem);
    broken_ = true;
}

void SharedState::enter(Model &model) {
    if (path_.empty() || broken_)
        return;
    if (lock_ == INVALID_HANDLE_VALUE) {
        const std::wstring lockPath = path_ + L".lock";
        lock_ = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock_ == INVALID_HANDLE_VALUE)
            return give(errorText(L"cannot open the lock file", lockPath));
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(lock_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole))
        return give(errorText(L"cannot lock", path_ + L".lock"));
    locked_ = true;
    load(model);
}

void SharedState::leave(const Model &model, bool changed) {
    if (!locked_)
        return;
    if (changed && !broken_)
        save(model);
    OVERLAPPED whole = {};
    UnlockFileEx(lock_, 0, 1, 0, &whole);
    locked_ = false;
}

void SharedState::load(Model &model) {
    std::string text;
    switch (readFile(path_, text)) {
    case Read::Missing: return;
    case Read::Failed: return give(errorText(L"cannot read", path_) + L"; this process keeps a board of its own");
    case Read::Done: break;
    }
    if (generationOf(text) == generation_)
        return;
    Loaded loaded;
    if (std::optional<std::wstring> wrong = parse(text, loaded))
        return give(L"VELMSIM_STATE: " + path_ + L": " + *wrong +
                    L"; the file is left as it is and this process keeps a board of its own");
    // The clock's mode and the recording replayed are this process's. The
    // board lived on since it was saved; and board time never runs back.
    loaded.model.replay(model.takeReplay());
    const uint64_t sinceSaved = std::max(wallClockMs(), loaded.savedAtMs) - loaded.savedAtMs;
    loaded.model.clock() = model.clock();
    if (loaded.clockMs + sinceSaved > model.clock().nowMs())
        loaded.model.clock().setTo(loaded.clockMs + sinceSaved);
    model = std::move(loaded.model);
    generation_ = loaded.generation;
}

void SharedState::save(const Model &model) {
    const std::wstring temporary = path_ + L".tmp";
    if (!writeFile(temporary, textOf(model, generation_ + 1)) ||
        !MoveFileExW(temporary.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        give(errorText(L"cannot save", path_));
        DeleteFileW(temporary.c_str());
        return;
    }
    ++generation_;
}

} // namespace velmsim
