// velmd's service controlling fans, as the service control manager drives
// it: a stop request through the service's control function stops the
// control child and hands every fan back, as a separate velmctl process
// sees on the board they share through a state file.  (Under Wine the
// manager's own stop requests do not reach a service.)  This process sets
// the board's files before the first call, so its main activates nothing.
#include "service_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::filesystem::path Folder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// velmctl.exe beside this test, its output as one string.
std::string Velmctl(const std::wstring& arguments)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &inherit, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process{};
    std::wstring line = L"\"" + (Folder() / L"velmctl.exe").wstring() + L"\" --simulate " + arguments;
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(write);
    std::string output;
    char buffer[256];
    DWORD got = 0;
    while (started && ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got) output.append(buffer, got);
    CloseHandle(read);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

// The example desktop board's fans: mode registers hwm 0x33 and 0x37, manual 1, automatic 0.
std::string Modes()
{
    return Velmctl(L"read hwm 0 0x33") + " " + Velmctl(L"read hwm 0 0x37");
}

class States {
public:
    void Add(DWORD state)
    {
        std::lock_guard lock(mutex_);
        last_ = state;
        changed_.notify_all();
    }
    bool WaitFor(DWORD state)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return last_ == state; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    DWORD last_ = 0;
};

}  // namespace

TEST(FanControlService, AStopThroughTheControlFunctionHandsEveryFanBack)
{
    const std::filesystem::path work = std::filesystem::temp_directory_path() / L"velmd_fan_service";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::ofstream(work / "control.json") << R"({"velmd-control": 1, "interval_ms": 200, "fans": [
      {"fan": "CPU fan", "source": "CPU", "curve": [[0, 70], [150, 70]]},
      {"fan": "system fan", "source": "system", "curve": [[0, 80], [150, 80]]}]})";
    SetEnvironmentVariableW(L"VELMSIM_STATE", (work / L"board.state").c_str());
    const wchar_t* boards = _wgetenv(L"VELM_BOARDS");
    ASSERT_TRUE(boards) << "the test names the folder of the example boards";
    SetEnvironmentVariableW(L"VELMSIM_BOARD", (std::filesystem::path(boards) / L"example-desktop.json").c_str());
    // The service's own log, in its state folder: the control child logs there too.
    SetEnvironmentVariableW(L"ProgramData", work.c_str());

    States states;
    ServiceRun run{ParseVelmdOptions({"service", "--simulate", "--listen", "127.0.0.1:0", "--control",
                                      (work / "control.json").string()}),
                   [&states](DWORD state, DWORD) { states.Add(state); },
                   {}};
    std::thread service([&run] { RunServiceBody(run); });
    ASSERT_TRUE(states.WaitFor(SERVICE_RUNNING));
    for (int i = 0; i < 120 && Modes() != "0x01 0x01"; ++i) Sleep(500);
    EXPECT_EQ(Modes(), "0x01 0x01") << "both fans taken from the firmware by the control child";

    ServiceControl(SERVICE_CONTROL_STOP, 0, nullptr, &run);
    EXPECT_TRUE(states.WaitFor(SERVICE_STOPPED));
    service.join();
    EXPECT_EQ(Modes(), "0x00 0x00") << "both fans back in automatic mode once the service stopped";
    std::stringstream log;
    log << std::ifstream(work / "velmd" / "velmd.log").rdbuf();
    EXPECT_NE(log.str().find("controlling 2 fans"), std::string::npos) << "the child's lines: " << log.str();
}
