// velmd's command line: the command (run, install, uninstall, service) and
// the options that say which board to read and how to serve it.  Plain
// C++, no Windows header.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The exit statuses, as docs/velmd.md lists them.
enum VelmdExit : int {
    kExitOk = 0,
    kExitUsage = 2,         // a bad command or option: nothing was started
    kExitNotSupported = 3,  // the board has no usable firmware interface
    kExitSetup = 4,         // a profile, velmsim.dll or the log file could not be used
    kExitListen = 5,        // the address could not be listened on (port in use, no such interface)
    kExitService = 6,       // the service control manager refused
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Command { Run, Install, Uninstall, Service, Help, Version, CheckControl };

struct ListenAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 9723;
};

struct VelmdOptions {
    Command command = Command::Run;
    bool simulate = false;
    std::optional<std::string> profile;  // UTF-8 path
    ListenAddress listen;
    bool allowRemote = false;
    std::chrono::milliseconds minInterval{1000};
    std::chrono::milliseconds readTimeout{2000};
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds idleTimeout{30000};
    unsigned historySeconds = 3600;
    std::optional<std::string> log;  // UTF-8 path; the service's default is beside its state
    // Fan control (docs/fan-control.md): the control file, UTF-8 path.
    std::optional<std::string> control;
    bool dryRun = false;
    std::optional<std::string> tokenFile;     // steering over HTTP, with the token of this file
    std::optional<std::string> supervisedBy;  // velmd's own: the control child's link to its supervisor
};

// Throws UsageError naming what is wrong.  words are UTF-8, without the
// program's name.
VelmdOptions ParseVelmdOptions(const std::vector<std::string>& words);

// The words that give these options again (without the command): what
// install hands the service.
std::vector<std::string> OptionWords(const VelmdOptions& options);

// The options with every path made absolute, as install hands them on: a
// service starts in the system folder, where a relative path finds nothing.
VelmdOptions WithAbsolutePaths(VelmdOptions options);

ListenAddress ParseListenAddress(const std::string& text);

std::string VelmdHelp();
