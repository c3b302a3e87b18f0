#include "supervisor.h"

#include "command_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace velmd {

namespace {

// velmd.exe beside this executable: velmd itself, or a test that hosts its service body.
std::wstring ChildExecutable()
{
    return ExecutableFolder() + L"velmd.exe";
}

using Clock = std::chrono::steady_clock;

// Owns a handle; closes it on every path.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (h_) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

HANDLE InheritableEvent(BOOL manualReset = TRUE)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateEventW(&inherit, manualReset, FALSE, nullptr);
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts the child with only the given handles and this process's
// inheritable standard handles: a pipe or socket that another thread made
// inheritable at that moment would otherwise stay open in the child for its
// whole life (a reader of that pipe would never see its end).
bool StartInheritingOnly(std::wstring& line, std::vector<HANDLE> handles, PROCESS_INFORMATION& info)
{
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE standard = GetStdHandle(which);
        DWORD flags = 0;
        if (standard && standard != INVALID_HANDLE_VALUE && GetHandleInformation(standard, &flags) &&
            (flags & HANDLE_FLAG_INHERIT) && std::find(handles.begin(), handles.end(), standard) == handles.end())
            handles.push_back(standard);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    const bool started = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                                   handles.size() * sizeof(HANDLE), nullptr, nullptr) &&
                         // A group of its own: Ctrl-C reaches the supervisor, which stops the child in order.
                         CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &startup.StartupInfo, &info);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    SetLastError(error);
    return started;
}

// One child and the events between it and the supervisor.
class Child {
public:
    Child() : stop_(InheritableEvent()), clean_(InheritableEvent()), stepped_(InheritableEvent(FALSE)) {}

    bool Start(const std::wstring& arguments, unsigned handBacks, const LogLine& log)
    {
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
        self_ = std::make_unique<Handle>(self);
        const std::wstring link = std::to_wstring(uintptr_t(stop_.get())) + L":" +
                                  std::to_wstring(uintptr_t(clean_.get())) + L":" +
                                  std::to_wstring(uintptr_t(stepped_.get())) + L":" + std::to_wstring(uintptr_t(self)) +
                                  L":" + std::to_wstring(handBacks);
        std::wstring line =
            QuotedArgument(ChildExecutable()) + L" " + arguments + L" " + kSupervisedOption + L" " + link;
        PROCESS_INFORMATION info{};
        if (!StartInheritingOnly(line, {stop_.get(), clean_.get(), stepped_.get(), self}, info)) {
            log("the control child could not be started (error " + std::to_string(GetLastError()) + ")");
            return false;
        }
        CloseHandle(info.hThread);
        process_ = std::make_unique<Handle>(info.hProcess);
        log("control child " + std::to_string(info.dwProcessId) + " started");
        return true;
    }

    HANDLE Process() const { return process_->get(); }
    bool SaidCleanStop() const { return WaitForSingleObject(clean_.get(), 0) == WAIT_OBJECT_0; }
    // Whether the child made a step since this was last asked.
    bool Stepped() const { return WaitForSingleObject(stepped_.get(), 0) == WAIT_OBJECT_0; }

    // Asks for a clean stop and waits for it; a child that does not stop in
    // time is ended, since the fans are handed back either way.
    void Stop()
    {
        SetEvent(stop_.get());
        if (WaitForSingleObject(Process(), 5000) != WAIT_OBJECT_0) TerminateProcess(Process(), 1);
        WaitForSingleObject(Process(), INFINITE);
    }

private:
    Handle stop_, clean_, stepped_;
    std::unique_ptr<Handle> self_, process_;
};

enum class Ended { kStopRequested, kControlFileChanged, kChildEnded, kNotStarted };

// A child whose loop stopped stepping (a firmware call that hangs, a
// deadlock) holds the fans as they are: it is ended, and so counts as dead.
Ended WaitForChild(const SupervisorOptions& options, const Child& child, HANDLE stop)
{
    const HANDLE waits[] = {child.Process(), stop};
    Clock::time_point lastStep = Clock::now();
    const std::chrono::milliseconds stepLimit = options.stepLimit();
    std::chrono::milliseconds limit = std::max(kFirstStepLimit, stepLimit);
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 1000);
        if (woke == WAIT_OBJECT_0) return Ended::kChildEnded;
        if (woke == WAIT_OBJECT_0 + 1) return Ended::kStopRequested;
        if (options.controlFileChanged && options.controlFileChanged()) return Ended::kControlFileChanged;
        if (child.Stepped()) {
            lastStep = Clock::now();
            limit = stepLimit;
        } else if (Clock::now() - lastStep > limit) {
            options.log("the control child made no step for " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                        " s: it is ended");
            TerminateProcess(child.Process(), 1);
            WaitForSingleObject(child.Process(), INFINITE);
            return Ended::kChildEnded;
        }
    }
}

// After a control file that could not be used: the fans stay with the
// firmware until a good one comes or velmd is stopped.
bool WaitForGoodControlFile(const SupervisorOptions& options, HANDLE stop)
{
    while (WaitForSingleObject(stop, 1000) == WAIT_TIMEOUT)
        if (options.controlFileChanged() && options.reload()) return true;
    return false;
}

}  // namespace

int RunSupervisor(const SupervisorOptions& options, HANDLE stop)
{
    std::deque<Clock::time_point> deaths;
    unsigned handBacks = 0;
    for (;;) {
        Child child;
        // A child that cannot start counts as one that died at once.
        const Ended ended = child.Start(options.childArguments, handBacks, options.log)
                                ? WaitForChild(options, child, stop)
                                : Ended::kNotStarted;
        if (ended == Ended::kStopRequested || ended == Ended::kControlFileChanged) {
            child.Stop();
            handBacks += unsigned(options.handBack());
            if (ended == Ended::kStopRequested) return 0;
            options.log("the control file changed: the control child restarts with it");
            if (!options.reload() && !WaitForGoodControlFile(options, stop)) return 0;
            continue;
        }
        const Clock::time_point died = Clock::now();
        handBacks += unsigned(options.handBack());
        if (ended == Ended::kChildEnded && child.SaidCleanStop()) {
            options.log("the control child stopped cleanly");
            return 0;
        }
        char after[32];
        std::snprintf(after, sizeof after, "%.0f", MillisecondsSince(died));
        options.log("the control child ended without a clean stop: every fan handed back " + std::string(after) +
                    " ms after");
        // A child that died of a control file changed since (it reads its
        // own) is no death: the new file is checked first.
        if (options.controlFileChanged && options.controlFileChanged()) {
            options.log("the control file changed: the control child restarts with it");
            if (!options.reload() && !WaitForGoodControlFile(options, stop)) return 0;
            continue;
        }
        deaths.push_back(died);
        while (!deaths.empty() && died - deaths.front() > std::chrono::seconds(kRestartWindowSeconds))
            deaths.pop_front();
        if (deaths.size() > options.restartLimit) {
            options.log("restart limit reached (" + std::to_string(deaths.size()) + " ends in " +
                        std::to_string(kRestartWindowSeconds) + " s): the fans stay with the firmware");
            return kExitRestartLimit;
        }
        // A pause before the restart, so a child that dies at once does not
        // take the fans from the firmware again and again.
        if (WaitForSingleObject(stop, kRestartDelayMs) == WAIT_OBJECT_0) return 0;
    }
}

std::optional<ChildLink> ParseChildLink(const std::wstring& value)
{
    unsigned long long stop = 0, clean = 0, stepped = 0, supervisor = 0;
    unsigned handBacks = 0;
    if (std::swscanf(value.c_str(), L"%llu:%llu:%llu:%llu:%u", &stop, &clean, &stepped, &supervisor, &handBacks) != 5)
        return {};
    return ChildLink{HANDLE(uintptr_t(stop)), HANDLE(uintptr_t(clean)), HANDLE(uintptr_t(stepped)),
                     HANDLE(uintptr_t(supervisor)), handBacks};
}

void RunControlLoop(ControlLoop& loop, HANDLE stop, const ChildLink* link, const LogLine& log)
{
    const HANDLE supervisor = link ? link->supervisor : nullptr;
    // Started: from here the first step, too, is held to the step limit.
    if (link) SetEvent(link->stepped);
    const Clock::time_point start = Clock::now();
    const HANDLE waits[] = {stop, supervisor};
    const DWORD count = supervisor ? 2 : 1;
    const std::chrono::milliseconds interval(loop.Settings().intervalMs);
    Clock::time_point next = start;
    for (;;) {
        loop.Step(std::chrono::duration<double>(Clock::now() - start).count());
        if (link) SetEvent(link->stepped);
        next += interval;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, DWORD(std::max<long long>(0, wait.count())));
        if (woke == WAIT_OBJECT_0 + 1) log("the supervisor ended: the fans go back to the firmware and velmd stops");
        if (woke != WAIT_TIMEOUT) break;
        if (Clock::now() > next + interval) next = Clock::now();  // a step that overran: no burst to catch up
    }
    loop.HandBackAll();
}

}  // namespace velmd
