// The supervisor of the control loop: the loop runs in a child process, so
// that whatever ends the child (kill -9, a crash, an exception) the
// supervisor, which outlives it, hands every fan back to the firmware at
// once.  The child says a clean stop through an event: an exit code says
// nothing (under Wine a killed child exits with 0).
#pragma once

#include "control_loop.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmd {

constexpr unsigned kDefaultRestartLimit = 3;
constexpr unsigned kRestartWindowSeconds = 60;
constexpr DWORD kRestartDelayMs = 2000;
// How long a child may take to start its loop (starting, connecting, listening).
constexpr std::chrono::milliseconds kFirstStepLimit{60000};
constexpr int kExitRestartLimit =
    7;  // the child died too often: the fans stay with the firmware (velmd's other statuses end at 6)

struct SupervisorOptions {
    std::wstring childArguments;                   // the child's command line after the executable
    unsigned restartLimit = kDefaultRestartLimit;  // deaths within the window before it gives up
    std::function<size_t()> handBack;              // every controlled fan back; the count
    // Polled every second: the control file changed.  The child is stopped,
    // the fans handed back, and reload says whether the new file is good.
    std::function<bool()> controlFileChanged;
    std::function<bool()> reload;
    LogLine log;
    // The longest a running child may go without a step before it is ended,
    // asked at each child's start (a new control file may change it).
    std::function<std::chrono::milliseconds()> stepLimit;
};

// Runs children until stop is signalled; the exit status.  Every way out
// hands every fan back.
int RunSupervisor(const SupervisorOptions& options, HANDLE stop);

// The child's end: the events and the supervisor it was started with.
struct ChildLink {
    HANDLE stop = nullptr;        // the supervisor asks for a clean stop
    HANDLE cleanStop = nullptr;   // the child says it stopped cleanly, fans handed back
    HANDLE stepped = nullptr;     // the child says its loop started, and each step it made
    HANDLE supervisor = nullptr;  // the supervisor's process: the child does not outlive it
    unsigned handBacks = 0;       // hand-backs the supervisor made before this child
};
constexpr wchar_t kSupervisedOption[] = L"--supervised-by";
// From the value of --supervised-by; nothing when it is not one.
std::optional<ChildLink> ParseChildLink(const std::wstring& value);

// The control loop's thread: steps the loop every interval until stop is
// set or the supervisor (when there is one: link) ends, then hands every fan
// back.  The interval's timing is the system's steady clock.
void RunControlLoop(ControlLoop& loop, HANDLE stop, const ChildLink* link, const LogLine& log);

}  // namespace velmd
