// The board's files through the control interface, a process a test: a
// state file carries the moving board (clock, ticks, what the sensors
// reached) to the next process, and a recording reaches the last register
// of a bank.  The environment is set before the first call, which reads it.
#include "board/replay.h"
#include "board/state_text.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Short against the board's memory (ten times its longest lag), so that
// what the sensors reached still shows.
constexpr uint64_t kBoardTimeMs = 30000;
constexpr wchar_t kPhase[] = L"VELMSIM_BOARD_FILES_PHASE";

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId());
}

bool InPhase(const wchar_t* phase)
{
    wchar_t value[32];
    const DWORD length = GetEnvironmentVariableW(kPhase, value, 32);
    return length > 0 && length < 32 && std::wstring(value) == phase;
}

// Starts this test again in a process of its own, in phase; its process,
// null when it could not start.
HANDLE StartAgain(const wchar_t* phase)
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" + std::wstring(name.begin(), name.end());
    SetEnvironmentVariableW(kPhase, phase);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kPhase, nullptr);
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The exit code of a process StartAgain started, once it ended.
DWORD Finish(HANDLE process)
{
    if (!process) return DWORD(-1);
    WaitForSingleObject(process, INFINITE);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// Runs this test again in a process of its own, in phase; its exit code.
DWORD RunAgain(const wchar_t* phase)
{
    return Finish(StartAgain(phase));
}

// Every living register of the board map, bank 0.
std::vector<uint64_t> Living()
{
    std::vector<uint64_t> values;
    for (uint32_t index : {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x50, 0x51, 0x53})
        values.push_back(VelmSim_Peek(VELMSIM_EC, 0, index));
    for (uint32_t index : {0x20, 0x21, 0x28, 0x29, 0x40, 0x42}) values.push_back(VelmSim_Peek(VELMSIM_HWM, 0, index));
    return values;
}

// Half a minute of board time, the CPU fan at full duty from second 10.
void HalfAMinute()
{
    VelmSim_Reset();
    VelmSim_AdvanceClock(10000);
    VelmSim_Poke(VELMSIM_EC, 0, 0x60, 100);
    VelmSim_AdvanceClock(kBoardTimeMs - 10000);
}

std::wstring StateProblem()
{
    std::wstring text(VelmSim_StateProblem(nullptr, 0) + 1, L'\0');
    text.resize(VelmSim_StateProblem(text.data(), text.size()));
    return text;
}

TEST(BoardFiles, TheStateFileCarriesTheMovingBoardToTheNextProcess)
{
    if (InPhase(L"first")) {
        VelmSim_FreezeClock(TRUE);
        HalfAMinute();
        EXPECT_EQ(StateProblem(), L"");
        return;
    }
    const std::wstring state = TempPath(L"velmsim_moving_board_");
    DeleteFileW(state.c_str());
    SetEnvironmentVariableW(L"VELMSIM_STATE", state.c_str());
    ASSERT_EQ(RunAgain(L"first"), 0u);

    VelmSim_FreezeClock(TRUE);  // the first call: the board is taken in from the file
    EXPECT_EQ(StateProblem(), L"");
    const uint64_t now = VelmSim_ClockMs();
    ASSERT_GE(now, kBoardTimeMs) << "board time goes on from the file's";
    ASSERT_LT(now, kBoardTimeMs + 60000);
    const std::vector<uint64_t> carried = Living();

    // The same board, never interrupted, at the same board time.
    HalfAMinute();
    VelmSim_AdvanceClock(uint32_t(now - kBoardTimeMs));
    EXPECT_EQ(Living(), carried) << "the next process goes on where the board was, tick for tick";
    DeleteFileW(state.c_str());
    DeleteFileW((state + L".lock").c_str());
}

// The process keeps the board it read; the file deleted and made again by
// another process, at the same generation, is another board all the same:
// overwriting it would lose a write that other process was told had lasted.
TEST(BoardFiles, AFileMadeAgainAtTheSameGenerationIsTakenIn)
{
    if (InPhase(L"again")) {
        VelmSim_Poke(VELMSIM_EC, 0, 0x71, 0x22);
        EXPECT_EQ(StateProblem(), L"");
        return;
    }
    const std::wstring state = TempPath(L"velmsim_made_again_");
    DeleteFileW(state.c_str());
    SetEnvironmentVariableW(L"VELMSIM_STATE", state.c_str());
    VelmSim_Poke(VELMSIM_EC, 0, 0x70, 0x11);  // generation 1, this process's
    ASSERT_EQ(StateProblem(), L"");
    ASSERT_TRUE(DeleteFileW(state.c_str()));
    ASSERT_EQ(RunAgain(L"again"), 0u);  // generation 1 again, another board
    VelmSim_Poke(VELMSIM_EC, 0, 0x72, 0x33);
    EXPECT_EQ(StateProblem(), L"");
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x71), 0x22u) << "the other process's write, acknowledged";
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x72), 0x33u);
    DeleteFileW(state.c_str());
    DeleteFileW((state + L".lock").c_str());
}

// A lock waited for in vain is not waited for again by the calls after,
// but a process that lives on (a service) takes the board in again as soon
// as the holder has gone.
TEST(BoardFiles, AProcessThatWaitedInVainGoesOnOnceTheHolderHasGone)
{
    // The holder is held inside its save, the lock in hand, until park is deleted.
    if (InPhase(L"holder")) return VelmSim_Poke(VELMSIM_EC, 0, 0x7A, 0x07);
    const std::wstring state = TempPath(L"velmsim_held_board_"), park = TempPath(L"velmsim_park_");
    DeleteFileW(state.c_str());
    DeleteFileW(park.c_str());
    SetEnvironmentVariableW(L"VELMSIM_STATE", state.c_str());
    SetEnvironmentVariableW(L"VELMSIM_STATE_LOCK_MS", L"100");
    VelmSim_Poke(VELMSIM_EC, 0, 0x7B, 0x08);  // this process's state read its environment: no park here
    SetEnvironmentVariableW(L"VELMSIM_STATE_PARK", park.c_str());
    const HANDLE holder = StartAgain(L"holder");
    ASSERT_TRUE(holder);
    for (int tenth = 0; tenth < 600 && GetFileAttributesW(park.c_str()) == INVALID_FILE_ATTRIBUTES; ++tenth) Sleep(100);
    ASSERT_NE(GetFileAttributesW(park.c_str()), INVALID_FILE_ATTRIBUTES) << "the holder never reached its save";
    VelmSim_Peek(VELMSIM_EC, 0, 0x7A);
    const std::wstring heldProblem = StateProblem();
    VelmSim_Peek(VELMSIM_EC, 0, 0x7A);
    EXPECT_EQ(StateProblem(), heldProblem) << "the same reason again";
    DeleteFileW(park.c_str());
    EXPECT_EQ(Finish(holder), 0u);
    EXPECT_NE(heldProblem.find(L"stayed locked by another process for "), std::wstring::npos) << heldProblem.c_str();
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x7A), 0x07u) << "the holder's write, taken in once it was saved";
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x7B), 0x08u);
    DeleteFileW(state.c_str());
    DeleteFileW((state + L".lock").c_str());
}

std::string ReadAll(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A state file of exactly the size limit, of registers as a save writes
// them, padded with blanks: the heaviest file a process must take in.
void WriteFullStateFile(const std::wstring& path, std::string head)
{
    head.resize(head.rfind("end\n"));
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << head;
    uint64_t size = head.size();
    char line[40];
    constexpr uint64_t kLineBytes = 27, kEndBytes = 5;  // "reg mem 0x1xxxxxxx 0x0 0x1\n", "\nend\n"
    for (uint32_t a = 0x10000000; size + kLineBytes + kEndBytes < velmsim::kMaxStateFileBytes; ++a) {
        std::snprintf(line, sizeof line, "reg mem 0x%x 0x0 0x1\n", unsigned(a));
        file << line;
        size += kLineBytes;
    }
    file << std::string(size_t(velmsim::kMaxStateFileBytes - size - kEndBytes), ' ') << "\nend\n";
}

// On either width: the process reads it, and its next write lasts.
TEST(BoardFiles, AStateFileAtItsSizeLimitIsReadAndWritten)
{
    if (InPhase(L"first")) return VelmSim_Poke(VELMSIM_EC, 0, 0x70, 0x11);
    const std::wstring state = TempPath(L"velmsim_full_board_");
    DeleteFileW(state.c_str());
    SetEnvironmentVariableW(L"VELMSIM_STATE", state.c_str());
    ASSERT_EQ(RunAgain(L"first"), 0u);
    WriteFullStateFile(state, ReadAll(state));
    ASSERT_EQ(std::filesystem::file_size(state), velmsim::kMaxStateFileBytes);

    VelmSim_Poke(VELMSIM_EC, 0, 0x71, 0x22);
    EXPECT_EQ(StateProblem(), L"");
    EXPECT_EQ(VelmSim_Peek(VELMSIM_MEM, 0x10000000, 0), 1u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x70), 0x11u);
    const std::string saved = ReadAll(state);
    EXPECT_NE(saved.find("reg ec 0x0 0x71 0x22\n"), std::string::npos) << "the write was saved";
    DeleteFileW(state.c_str());
    DeleteFileW((state + L".lock").c_str());
}

// A file of the given size that allocates nothing on the disk.
void MakeSparseFile(const std::wstring& path, uint64_t size)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
}

struct SizeCase {
    const wchar_t* phase;
    const wchar_t* variable;
    uint64_t size;
    const wchar_t* problem;  // a part of the problem said
};

const SizeCase kSizeCases[] = {
    {L"state-at-limit", L"VELMSIM_STATE", velmsim::kMaxStateFileBytes, L"not a simulated board's state"},
    {L"state-past-limit", L"VELMSIM_STATE", velmsim::kMaxStateFileBytes + 1, L"larger than a state file may be"},
    {L"recording-at-limit", L"VELMSIM_REPLAY", velmsim::kMaxRecordingBytes, L":1: the line is longer than"},
    {L"recording-past-limit", L"VELMSIM_REPLAY", velmsim::kMaxRecordingBytes + 1, L"larger than a recording may be"},
};

std::wstring ReplayProblem()
{
    wchar_t problem[512] = L"";
    VelmSim_ReplayProblem(problem, 512);
    return problem;
}

// At the limit a file is read (and refused for what it holds, zeros); one
// past it, refused for its size before anything is allocated.
TEST(BoardFiles, AFileIsReadUpToItsSizeLimitAndNotOnePast)
{
    for (const SizeCase& c : kSizeCases)
        if (InPhase(c.phase)) {
            const std::wstring problem =
                c.variable == std::wstring(L"VELMSIM_STATE") ? StateProblem() : ReplayProblem();
            EXPECT_NE(problem.find(c.problem), std::wstring::npos) << c.phase << ": " << problem.c_str();
            return;
        }
    const std::wstring file = TempPath(L"velmsim_sparse_");
    for (const SizeCase& c : kSizeCases) {
        MakeSparseFile(file, c.size);
        SetEnvironmentVariableW(c.variable, file.c_str());
        EXPECT_EQ(RunAgain(c.phase), 0u) << c.phase;
        SetEnvironmentVariableW(c.variable, nullptr);
    }
    DeleteFileW(file.c_str());
    DeleteFileW((file + L".lock").c_str());
}

TEST(BoardFiles, ANulInsideANumberIsReportedWithItsLine)
{
    const std::wstring state = TempPath(L"velmsim_nul_board_");
    const std::string text = "velmsim-state 2\ngeneration 1\nseed 1\nclock-ms 0\nsaved-at 0\nticks 0\n"
                             "reg ec 0x0 0x72 0x33" +
                             std::string(1, '\0') + "zz\nend\n";
    std::ofstream(std::filesystem::path(state), std::ios::binary) << text;
    SetEnvironmentVariableW(L"VELMSIM_STATE", state.c_str());
    EXPECT_NE(StateProblem().find(L": line 7 holds a NUL character; the file is left as it is"), std::wstring::npos)
        << StateProblem().c_str();
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x72), 0x1Eu) << "the initial board";
    DeleteFileW(state.c_str());
    DeleteFileW((state + L".lock").c_str());
}

TEST(BoardFiles, ARecordingReachesTheLastRegisterOfABank)
{
    const std::wstring recording = TempPath(L"velmsim_edge_recording_");
    std::ofstream(std::filesystem::path(recording), std::ios::binary)
        << "{\"recording\":1,\"time\":0,\"device\":\"hwm\",\"selectors\":{\"BANK\":15},\"first\":254,\"values\":[1,2]}"
           "\n"
           "{\"recording\":1,\"time\":0,\"device\":\"ec\",\"selectors\":{\"BANK\":255},\"first\":255,\"values\":[3]}\n"
           "{\"recording\":1,\"time\":0,\"device\":\"pci\",\"selectors\":{\"BUS\":0,\"DEV\":0,\"FUNC\":0},"
           "\"first\":4095,\"values\":[4]}\n"
           "{\"recording\":1,\"time\":0,\"device\":\"mem\",\"selectors\":{},\"first\":4294967295,\"values\":[5]}\n"
           "{\"recording\":1,\"time\":1000,\"device\":\"ec\",\"selectors\":{\"BANK\":255},\"first\":255,\"values\":[6]}"
           "\n";
    SetEnvironmentVariableW(L"VELMSIM_REPLAY", recording.c_str());
    VelmSim_FreezeClock(TRUE);
    wchar_t problem[512] = L"";
    VelmSim_ReplayProblem(problem, 512);
    EXPECT_STREQ(problem, L"");
    const uint64_t hwmBefore = VelmSim_Peek(VELMSIM_HWM, 15, 0xFD);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 15, 0xFE), 1u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 15, 0xFF), 2u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 255, 0xFF), 3u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_PCI, 0, 0xFFF), 4u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_MEM, 0xFFFFFFFF, 0), 5u);
    VelmSim_Poke(VELMSIM_EC, 255, 0xFF, 0x77);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 255, 0xFF), 3u) << "a write does not outlast the recording";
    VelmSim_AdvanceClock(1000);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 255, 0xFF), 6u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 15, 0xFD), hwmBefore) << "the register before the recorded ones";
    VelmSim_Reset();
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 15, 0xFF), 2u) << "a reset keeps the recording";
    DeleteFileW(recording.c_str());
}

}  // namespace
