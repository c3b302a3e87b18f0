/*
 * Installs, removes and runs velmd as a Windows service. RunAsService publishes its ServiceRun
 * through activeRun and gives its thread to the dispatcher; ServiceMain then registers
 * ServiceControl and runs the body. A stop request goes from ServiceControl through the run's stop
 * signal to Serve, and the body reports the stop once Serve returns. Both report through the
 * ServiceRun's function, so they can run without the real manager.
 */
#include "service_host.h"

#include "board_access.h"
#include "command_line.h"
#include "control_run.h"

#include <memory>

namespace {

// Owns one handle. Null is allowed, so a failed open can be wrapped first and tested after; copies
// are barred because two owners would close the handle twice.
struct ServiceHandle {
    SC_HANDLE handle = nullptr;
    explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
    ~ServiceHandle()
    {
        if (handle) CloseServiceHandle(handle);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
};

ServiceOutcome ManagerProblem(const std::string& what)
{
    // Read before the string work below, which could change the thread's last error. The caller's
    // handles close after this result is built, so they cannot disturb it either.
    const DWORD error = GetLastError();
    std::string why = "error " + std::to_string(error);
    if (error == ERROR_ACCESS_DENIED) why = "access denied: run it as an administrator";
    if (error == ERROR_SERVICE_EXISTS) why = "the service is installed already: velmd uninstall first";
    if (error == ERROR_SERVICE_DOES_NOT_EXIST) why = "the service is not installed";
    return {kExitService, what + ": " + why};
}

// ServiceMain gets no context from the manager, so the run reaches it through this pointer, which
// must be set before the dispatcher starts.
ServiceRun* activeRun = nullptr;  // the one service of this process
SERVICE_STATUS_HANDLE statusHandle = nullptr;

void ReportToManager(DWORD state, DWORD exitCode)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Stop and shutdown are accepted in the running state alone, so the manager sends neither
    // while the start is pending.
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // A nonzero exit code is velmd's own, not a Win32 error: 3 is sent as
    // ERROR_SERVICE_SPECIFIC_ERROR with 3 in the field below.
    status.dwWin32ExitCode = exitCode ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 10000;
    SetServiceStatus(statusHandle, &status);
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    // Comes first because ReportToManager needs the handle it returns.
    statusHandle = RegisterServiceCtrlHandlerExW(kServiceName, ServiceControl, activeRun);
    if (!statusHandle) return;
    RunServiceBody(*activeRun);
}

}  // namespace

std::string ServiceStateFolder()
{
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
    // The length is 0 when the variable is unset and at least MAX_PATH when the buffer is too
    // small; both take the fixed folder.
    const std::wstring base = length && length < MAX_PATH ? std::wstring(folder, length) : L"C:\\ProgramData";
    return Utf8Of(base + L"\\velmd");
}

ServiceOutcome InstallService(const VelmdOptions& options)
{
    std::wstring command = QuotedArgument(ExecutablePath()) + L" service";
    // Paths are made absolute because a service does not start in the folder it was installed
    // from.
    for (const std::string& word : OptionWords(WithAbsolutePaths(options)))
        command += L" " + QuotedArgument(WideOf(word));
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.handle) return ManagerProblem("the service control manager cannot be opened");
    const ServiceHandle service(CreateServiceW(manager.handle, kServiceName, L"velmd: board sensors",
                                               SERVICE_CHANGE_CONFIG, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                               SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                               nullptr, nullptr));
    if (!service.handle) return ManagerProblem("the service cannot be installed");
    std::wstring description = L"The board's sensors as Prometheus metrics, a JSON API and a live dashboard.";
    SERVICE_DESCRIPTIONW text{description.data()};
    // The result is not checked: without a description the service is still installed.
    ChangeServiceConfig2W(service.handle, SERVICE_CONFIG_DESCRIPTION, &text);
    return {};
}

ServiceOutcome UninstallService()
{
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) return ManagerProblem("the service control manager cannot be opened");
    const ServiceHandle service(OpenServiceW(manager.handle, kServiceName, DELETE | SERVICE_STOP));
    if (!service.handle) return ManagerProblem("the service cannot be opened");
    SERVICE_STATUS status;
    ControlService(service.handle, SERVICE_CONTROL_STOP, &status);  // a service already stopped refuses: fine
    // This marks the service for removal; the manager drops it once it has stopped and its open
    // handles are closed.
    if (!DeleteService(service.handle)) return ManagerProblem("the service cannot be removed");
    return {};
}

void RunServiceBody(ServiceRun& run)
{
    run.report(SERVICE_START_PENDING, 0);
    Log log(false);
    const std::string path = run.options.log.value_or(ServiceStateFolder() + "\\velmd.log");
    if (!log.OpenFile(path)) {
        log.Line("the log file " + path + " cannot be opened");
        run.report(SERVICE_STOPPED, kExitSetup);
        return;
    }
    // The path it logs to, given on: a control child's lines go there too.
    VelmdOptions options = run.options;
    options.log = path;
    // RUNNING is reported from Serve's callback. A start that fails before it goes from
    // START_PENDING straight to STOPPED with Serve's status.
    const int status = Serve(options, log, run.stop, [&] { run.report(SERVICE_RUNNING, 0); });
    run.report(SERVICE_STOPPED, DWORD(status));
}

DWORD WINAPI ServiceControl(DWORD control, DWORD, LPVOID, LPVOID context)
{
    auto* run = static_cast<ServiceRun*>(context);
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // Reported before the signal is set; the other way round, the body could report STOPPED
        // first and this would overwrite it.
        run->report(SERVICE_STOP_PENDING, 0);
        run->stop.Set();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

ServiceOutcome RunAsService(const VelmdOptions& options)
{
    // Lives in this frame while the dispatcher call below blocks; activeRun and the control
    // function's context both point at it.
    ServiceRun run{options, ReportToManager, {}};
    activeRun = &run;
    wchar_t name[] = L"velmd";
    const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table))
        return ManagerProblem("velmd service is for the service control manager (velmd run serves in the foreground)");
    return {};
}
