// The board's files through the control interface, a process a test: a
// state file carries the moving board (clock, ticks, what the sensors
// reached) to the next process, and a recording reaches the last register
// of a bank.  The environment is set before the first call, which reads it.
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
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

// Runs this test again in a process of its own, in phase; its exit code.
DWORD RunAgain(const wchar_t* phase)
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
    if (!started) return DWORD(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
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
