// velmd.exe: the command line, the foreground run with Ctrl-C, and the
// service commands.
#include "board_access.h"
#include "control_run.h"
#include "options.h"
#include "service_host.h"
#include "velm_wmi.h"
#include "velmd.h"

#include <windows.h>

#include <cstdio>

namespace {

// The signal the console handler sets: a handler gets no context argument, so the pointer has to
// be a global.
StopSignal* foregroundStop = nullptr;

// Windows calls this on a thread of its own. TRUE says the event is handled, so Ctrl-C does not
// end the process by default and Serve can return by itself.
BOOL WINAPI OnConsoleControl(DWORD)
{
    if (foregroundStop) foregroundStop->Set();
    return TRUE;
}

// The problem goes to stderr and the success text to stdout; the outcome's status becomes the exit
// status either way.
int Say(const ServiceOutcome& outcome, const char* done)
{
    if (outcome.status != kExitOk)
        std::fprintf(stderr, "velmd: %s\n", outcome.problem.c_str());
    else
        std::fprintf(stdout, "%s\n", done);
    return outcome.status;
}

int RunForeground(const VelmdOptions& options)
{
    Log log(true);
    if (options.log && !log.OpenFile(*options.log)) {
        log.Line("the log file " + *options.log + " cannot be opened");
        return kExitSetup;
    }
    StopSignal stop;
    // The pointer is set before the handler is registered, so that the first Ctrl-C already finds
    // the signal.
    foregroundStop = &stop;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    return Serve(options, log, stop);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> words;
    // Starts at 1 to leave out the program's name, as ParseVelmdOptions expects.
    for (int i = 1; i < argc; ++i) words.push_back(Utf8Of(argv[i]));
    VelmdOptions options;
    try {
        options = ParseVelmdOptions(words);
    } catch (const UsageError& problem) {
        std::fprintf(stderr, "velmd: %s\n", problem.what());
        return kExitUsage;
    }
    switch (options.command) {
    case Command::Help:
        std::fputs(VelmdHelp().c_str(), stdout);
        return kExitOk;
    case Command::Version:
        std::printf("velmd %s (VELM_WMI %s)\n", VELMD_VERSION, VELM_WMI_VERSION_STRING);
        return kExitOk;
    case Command::Install:
        return Say(InstallService(options), "the service velmd is installed: net start velmd starts it");
    case Command::Uninstall:
        return Say(UninstallService(), "the service velmd is removed");
    case Command::Service:
        return Say(RunAsService(options), "the service velmd has stopped");
    case Command::CheckControl:
        return CheckControl(options);
    case Command::Run:
        // Run is also the command when none was given.
        break;
    }
    return RunForeground(options);
}
