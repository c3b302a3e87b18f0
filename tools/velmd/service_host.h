// velmd under the service control manager: install and uninstall the
// service "velmd", and run as it, with the options it was installed with,
// logging to velmd.log in its state folder and to the debug output.
#pragma once

#include "options.h"
#include "velmd.h"

#include <windows.h>

#include <functional>
#include <string>

constexpr wchar_t kServiceName[] = L"velmd";

// The exit status and, when it is not kExitOk, what went wrong.
struct ServiceOutcome {
    VelmdExit status = kExitOk;
    std::string problem;
};
ServiceOutcome InstallService(const VelmdOptions& options);
ServiceOutcome UninstallService();

// Hands the process to the service control manager; returns when the
// service has stopped.
ServiceOutcome RunAsService(const VelmdOptions& options);

// One run of the service: what it reports to the manager goes through
// report (the state, SERVICE_RUNNING and the like, and the exit code).
struct ServiceRun {
    VelmdOptions options;
    std::function<void(DWORD state, DWORD exitCode)> report;
    StopSignal stop;
};
// The service's body: serves until a stop request reaches ServiceControl.
void RunServiceBody(ServiceRun& run);
// The control function the manager calls, context the ServiceRun.
DWORD WINAPI ServiceControl(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);

// %ProgramData%\velmd: where the service keeps its log.
std::string ServiceStateFolder();
