// velmctl: a command-line host of VELM_WMI.dll, callable in-process so the
// tests can steer the simulated firmware, the console and the clock around it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

enum ExitStatus : int {
    kExitOk = 0,
    kExitCallFailed = 1,    // the library returned false for a request, or a register was unreadable
    kExitUsage = 2,         // bad arguments: nothing was sent to the firmware
    kExitNotSupported = 3,  // the firmware interface is not usable
    kExitSetup = 4,         // velmctl's own set-up failed: velmsim.dll, a file to write
    kExitNotConfirmed = 5,  // the write was not confirmed at the console
};

// Where velmctl runs, beyond its two streams.  main gives the real console
// and clock; tests give their own, so they answer prompts and step time.
struct Console {
    bool inputIsConsole = false;   // standard input is typed at a console
    bool outputIsConsole = false;  // standard output is shown on a console
    bool errorIsConsole = false;   // standard error is shown on a console
    bool colour = false;           // the output console understands colour escape sequences
    // One line typed at the console; nothing at the end of input.
    std::function<std::optional<std::wstring>()> readLine;
    // Moves the output's cursor up by that many lines, to draw over them.
    std::function<void(std::wostream& out, unsigned lines)> moveUp;
};

struct Clock {
    std::function<uint64_t()> nowMs;
    // Waits that long; false once the user interrupted (Ctrl-C), now or before.
    std::function<bool(uint32_t ms)> wait;
};

struct Surroundings {
    Console console;
    Clock clock;
};

// argv[0] is the program name, as in wmain.
int RunVelmctl(int argc, wchar_t** argv, std::wostream& out, std::wostream& err, const Surroundings& surroundings);
