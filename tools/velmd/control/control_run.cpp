/*
 * Decides how velmd runs and wires up the chosen way. With a control file and no dry run,
 * Supervise has a child process run, whose ControlInProcess steps the fans and serves HTTP; the
 * parent keeps a LibraryBoard of its own, through which it hands fans back from outside the child.
 * A dry run uses ControlInProcess directly, and without a control file Serve goes to RunVelmd. In
 * the controlled runs StopEvent turns the StopSignal into a Windows event, and its destructor
 * needs that signal set.
 */
#include "control_run.h"

#include "board_access.h"
#include "command_line.h"
#include "control_file.h"
#include "fan_metrics.h"
#include "fan_routes.h"
#include "library_board.h"
#include "metrics.h"
#include "supervisor.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using velmd::ControlLoop;

// A file's last change, to see a new control file; nothing while it cannot be read.
std::optional<std::filesystem::file_time_type> ChangedAt(const std::string& path)
{
    // The error_code form does not throw when the file is missing or locked, as it can be while an
    // editor replaces it.
    std::error_code error;
    const auto at = std::filesystem::last_write_time(std::filesystem::u8path(path), error);
    return error ? std::nullopt : std::optional(at);
}

// The child's command line: the run with the same options.
std::wstring ChildArguments(const VelmdOptions& options)
{
    std::wstring arguments = L"run";
    for (const std::string& word : OptionWords(options)) arguments += L" " + QuotedArgument(WideOf(word));
    return arguments;
}

// A manual-reset event set once stop is: the Windows waits of the loop and
// the supervisor see velmd's stop.
class StopEvent {
public:
    explicit StopEvent(StopSignal& stop) : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // The thread uses event_, which therefore has to be created before it starts.
        waiter_ = std::thread([this, &stop] {
            stop.Wait();
            SetEvent(event_);
        });
    }
    ~StopEvent()
    {
        // Waits until stop has been set, so whoever owns a StopEvent must see to that before
        // leaving its scope.
        waiter_.join();
        CloseHandle(event_);
    }
    HANDLE get() const { return event_; }

private:
    HANDLE event_;
    std::thread waiter_;
};

struct Control {
    Board board;
    velmd::ControlSettings settings;
};

// The board and the control file, checked against its profile.
std::optional<Control> OpenControl(const VelmdOptions& options, Log& log, int& status)
{
    BoardOpening opening = OpenBoard(options);
    if (!opening.board) {
        log.Line(opening.problem);
        status = opening.status;
        return std::nullopt;
    }
    velmd::ControlFileLoad load =
        velmd::LoadControlFile(std::filesystem::u8path(*options.control), opening.board->profile);
    if (!load.settings) {
        log.Line(load.problem);
        status = kExitUsage;
        return std::nullopt;
    }
    return Control{std::move(*opening.board), std::move(*load.settings)};
}

int Supervise(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started)
{
    int status = kExitOk;
    std::optional<Control> control = OpenControl(options, log, status);
    if (!control) return status;
    velmd::LibraryBoard board(control->board.profile);
    std::optional<std::filesystem::file_time_type> seen = ChangedAt(*options.control);
    // The hooks below capture locals by reference, so they may be called only while this function
    // runs. stepLimit computes from the current settings, so a reload that changes interval_ms
    // changes it too: 1000 ms gives 18000 ms.
    velmd::SupervisorOptions supervisor;
    supervisor.childArguments = ChildArguments(options);
    supervisor.log = [&log](const std::string& line) { log.Line(line); };
    // A step takes a read and the writes, each bounded by the firmware's
    // own time; well past a few intervals of none, the child is stuck.
    supervisor.stepLimit = [&] { return std::chrono::milliseconds(15000 + 3 * control->settings.intervalMs); };
    // Uses the parent's own board object, so it does not depend on the child being alive.
    supervisor.handBack = [&] {
        size_t handed = 0;
        for (const velmd::ControlledFan& fan : control->settings.fans) {
            const bool done = board.HandBack(fan.fan);
            handed += done;
            if (!done) log.Line("fan " + fan.settings.fan + ": could not be handed back");
        }
        log.Line("handed " + std::to_string(handed) + " of " + std::to_string(control->settings.fans.size()) +
                 " fans back to the firmware");
        return handed;
    };
    supervisor.controlFileChanged = [&] {
        const auto now = ChangedAt(*options.control);
        // Two optionals are compared, so a file that vanishes or comes back counts as changed, as
        // does one with an older time.
        if (now == seen) return false;
        // Remembered before the reload, so a faulty file is reported as changed once, not at each
        // call.
        seen = now;
        return true;
    };
    supervisor.reload = [&] {
        // Checked against the profile opened at the start, which is not read again. On a failure
        // the previous settings stay, so handBack still has its list of fans.
        velmd::ControlFileLoad load =
            velmd::LoadControlFile(std::filesystem::u8path(*options.control), control->board.profile);
        if (!load.settings) {
            log.Line(load.problem + ": the fans stay with the firmware until the file is mended");
            return false;
        }
        control->settings = std::move(*load.settings);
        return true;
    };
    const StopEvent stopEvent(stop);
    if (started) started();
    const int result = velmd::RunSupervisor(supervisor, stopEvent.get());
    stop.Set();  // the stop event's waiter ends with it
    return result;
}

// The control loop and the HTTP server in one process: the supervised
// child, or the dry run.
int ControlInProcess(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started,
                     const std::optional<velmd::ChildLink>& link)
{
    int status = kExitOk;
    std::optional<Control> control = OpenControl(options, log, status);
    if (!control) return status;
    std::optional<std::string> token;
    if (options.tokenFile) {
        // Loaded before the loop exists, so a bad token file ends the run without a duty being
        // written.
        const velmd::TokenLoad load = velmd::LoadToken(*options.tokenFile);
        if (!load.token) {
            log.Line(load.problem);
            return kExitSetup;
        }
        token = load.token;
    }
    velmd::LibraryBoard board(control->board.profile);
    ControlLoop loop(control->settings, board, options.dryRun, [&log](const std::string& line) { log.Line(line); });
    const unsigned handBacksBefore = link ? link->handBacks : 0;
    // Declared after loop so that it is destroyed first: its /metrics handler refers to loop.
    Velmd service(std::move(control->board), options);
    velmd::AddFanRoutes(service.router(), {loop, handBacksBefore, options.dryRun, token});
    // /metrics as velmd has it, and fan control's families after it.
    const RequestHandler readings = *service.router().Find("/metrics", "GET");
    // The handler held in readings is a copy taken before Add puts this one under the same path;
    // looked up inside the lambda instead, it could find itself and call without end.
    service.router().Add("/metrics", "GET", [readings, &loop, handBacksBefore](const HttpRequest& request) {
        HttpResponse response = readings(request);
        // An error response keeps its body as it is.
        if (response.status == 200) response.body += velmd::FanMetricsText(loop.Report(), handBacksBefore);
        return response;
    });
    if (const std::string problem = service.Listen(); !problem.empty()) {
        log.Line(problem);
        loop.HandBackAll();
        return kExitListen;
    }
    service.Start();
    log.Line("controlling " + std::to_string(loop.Settings().fans.size()) + " fans" +
             (options.dryRun ? " (a dry run: nothing is written)" : "") + ", serving on http://" + options.listen.host +
             ":" + std::to_string(service.Port()) + "/");
    if (started) started();
    const StopEvent stopEvent(stop);
    velmd::RunControlLoop(loop, stopEvent.get(), link ? &*link : nullptr,
                          [&log](const std::string& line) { log.Line(line); });
    // Set after the loop has returned, so a child that crashes or hangs in it leaves the event
    // unset.
    if (link) SetEvent(link->cleanStop);
    // Lets the waiter of stopEvent end even if the loop returned for another reason than stop.
    stop.Set();
    service.Stop();
    log.Line("stopped");
    return kExitOk;
}

}  // namespace

int RunControlled(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started)
{
    // Refused before any child starts: a child would only fail to listen, again and again.
    if (const std::string problem = RemoteProblem(options); !problem.empty()) {
        log.Line(problem);
        return kExitUsage;
    }
    if (options.supervisedBy) {
        const std::optional<velmd::ChildLink> link = velmd::ParseChildLink(WideOf(*options.supervisedBy));
        if (!link) {
            log.Line("--supervised-by is velmd's own: not for a person to give");
            return kExitUsage;
        }
        // The supervisor's stop reaches the child as an event; so does its death.
        const HANDLE linkStop = link->stop;
        // The thread takes a copy of the handle because link ends with this scope. It is detached,
        // as joining would block until the event comes, so stop must outlive its wait.
        std::thread relay([linkStop, &stop] {
            WaitForSingleObject(linkStop, INFINITE);
            stop.Set();
        });
        relay.detach();
        return ControlInProcess(options, log, stop, started, link);
    }
    // A dry run writes nothing, so there is nothing for a supervisor to hand back.
    if (options.dryRun) return ControlInProcess(options, log, stop, started, std::nullopt);
    return Supervise(options, log, stop, started);
}

int Serve(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started)
{
    return options.control ? RunControlled(options, log, stop, started) : RunVelmd(options, log, stop, started);
}

int CheckControl(const VelmdOptions& options)
{
    Log log(true);
    int status = kExitOk;
    // The same opening as a real run, so the check also needs a usable firmware interface, real or
    // simulated.
    std::optional<Control> control = OpenControl(options, log, status);
    if (!control) return status;
    for (const velmd::ControlledFan& fan : control->settings.fans) {
        std::string sources;
        for (const std::string& source : fan.settings.sources) sources += (sources.empty() ? "" : ", ") + source;
        std::printf("%s: from %s, %zu curve points, failsafe %.0f %%\n", fan.settings.fan.c_str(), sources.c_str(),
                    fan.settings.curve.size(), fan.settings.failsafeDuty);
    }
    std::printf("%s: good, every interval %u ms\n", options.control->c_str(), control->settings.intervalMs);
    return kExitOk;
}
