// velmctl: a command-line host of VELM_WMI.dll, callable in-process so the
// tests can steer the simulated firmware around it.
#pragma once

#include <iosfwd>

enum ExitStatus : int {
    kExitOk = 0,
    kExitCallFailed = 1,    // the library returned false for a request
    kExitUsage = 2,         // bad arguments: nothing was sent to the firmware
    kExitNotSupported = 3,  // the firmware interface is not usable
};

// argv[0] is the program name, as in wmain.
int RunVelmctl(int argc, wchar_t** argv, std::wostream& out, std::wostream& err);
