// velmd's service body and its control function, as the service control
// manager drives them: started, it reports running and serves; a stop
// request through the control function ends it cleanly.  (Under Wine the
// manager's own stop requests do not reach a service.)
#include "service_host.h"
#include "velmd_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Collects what the service reports. Add runs on whichever thread runs the service body while the
// test waits or reads on its own, so every access takes the mutex.
class Reports {
public:
    void Add(DWORD state, DWORD exitCode)
    {
        std::lock_guard lock(mutex_);
        // The whole sequence is kept, not just the latest state, so that a test can compare the
        // order of the reports.
        states_.push_back(state);
        exitCode_ = exitCode;
        changed_.notify_all();
    }
    bool WaitFor(DWORD state)
    {
        std::unique_lock lock(mutex_);
        // Looks for the state anywhere in the list, so one reported before the wait began, or
        // already followed by another, still counts. Returns false if it has not come within two
        // minutes.
        return changed_.wait_for(lock, std::chrono::minutes(2),
                                 [&] { return std::find(states_.begin(), states_.end(), state) != states_.end(); });
    }
    std::vector<DWORD> states()
    {
        // Returns a copy made under the lock, which the caller can use while more reports arrive.
        std::lock_guard lock(mutex_);
        return states_;
    }
    DWORD exitCode()
    {
        std::lock_guard lock(mutex_);
        return exitCode_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DWORD> states_;
    DWORD exitCode_ = 0;
};

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(VelmdService, AStopRequestThroughTheControlFunctionEndsTheService)
{
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "velmd_service_test.log";
    // Removes the log of an earlier run, so that the text checked at the end was written by this
    // one.
    std::filesystem::remove(log);
    Reports reports;
    ServiceRun run{TestOptions(), [&](DWORD state, DWORD exitCode) { reports.Add(state, exitCode); }, {}};
    run.options.log = log.string();
    // The body blocks until the service is stopped, so it gets a thread of its own and the test
    // thread plays the control manager.
    std::thread service([&] { RunServiceBody(run); });
    ASSERT_TRUE(reports.WaitFor(SERVICE_RUNNING));
    // Interrogate is accepted and pause is refused, and neither adds a report or ends the service:
    // the list of states below has no entry for them.
    EXPECT_EQ(ServiceControl(SERVICE_CONTROL_INTERROGATE, 0, nullptr, &run), DWORD(NO_ERROR));
    EXPECT_EQ(ServiceControl(SERVICE_CONTROL_PAUSE, 0, nullptr, &run), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(ServiceControl(SERVICE_CONTROL_STOP, 0, nullptr, &run), DWORD(NO_ERROR));
    // After the join the body has returned, so the final state, the exit code and the log can be
    // read without waiting.
    service.join();
    const std::vector<DWORD> expected = {SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING, SERVICE_STOPPED};
    EXPECT_EQ(reports.states(), expected);
    EXPECT_EQ(reports.exitCode(), DWORD(kExitOk));
    const std::string text = FileText(log);
    // The port is left out of the expected text, since the system picks it.
    EXPECT_NE(text.find("serving the simulated board default on http://127.0.0.1:"), std::string::npos) << text;
    EXPECT_NE(text.find("stopped"), std::string::npos) << text;
}

TEST(VelmdService, AServiceThatCannotListenStopsWithItsStatus)
{
    TestServer holder;  // holds the port the service is to listen on
    Reports reports;
    ServiceRun run{TestOptions(), [&](DWORD state, DWORD exitCode) { reports.Add(state, exitCode); }, {}};
    run.options.listen.port = holder.port;
    run.options.log = (std::filesystem::temp_directory_path() / "velmd_service_busy.log").string();
    // Called on the test's own thread: with its port taken the body returns by itself, and no stop
    // request is needed.
    RunServiceBody(run);
    // Neither running nor stop-pending is reported; the service goes from starting straight to
    // stopped, and the exit code tells why.
    const std::vector<DWORD> expected = {SERVICE_START_PENDING, SERVICE_STOPPED};
    EXPECT_EQ(reports.states(), expected);
    EXPECT_EQ(reports.exitCode(), DWORD(kExitListen));
    EXPECT_NE(FileText(run.options.log.value()).find(":" + std::to_string(holder.port) + " is in use"),
              std::string::npos);
}
