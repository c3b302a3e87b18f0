// One run of velmctl: its options, its streams and surroundings, and what
// has to happen before the library's first call.
#pragma once

#include "debug_output.h"
#include "velmctl.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

struct Options {
    bool simulate = false;
    bool trace = false;
    bool threaded = false;
    bool json = false;
    bool csv = false;
    bool readBack = false;
    bool yes = false;
    bool extended = false;
    bool decimal = false;
    bool version = false;
    bool help = false;
    bool labels = false;
    // Options with a value, as typed: each command checks its own.
    std::optional<std::wstring> interval;
    std::optional<std::wstring> count;
    std::optional<std::wstring> range;
    std::optional<std::wstring> mask;
    std::optional<std::wstring> bits;
    std::optional<std::wstring> record;
    std::optional<std::wstring> profile;
    std::vector<std::wstring> words;  // the command and its arguments
};

using Args = std::span<const std::wstring>;

// Bad arguments: reported with exit status 2, before any library call.
struct UsageError {
    std::wstring message;
};

class Session {
public:
    Session(const Options& options, std::wostream& out, std::wostream& err, const Surroundings& surroundings);

    // Activates the simulated firmware and the capture of diagnostic lines,
    // then probes, which connects.  kExitOk when the interface is usable.
    int Connect(bool collectDiagnostics);

    const Options& options;
    std::wostream& out;
    std::wostream& err;
    const Console& console;
    const Clock& clock;
    std::vector<std::wstring> diagnostics;  // collected when Connect was asked to

private:
    std::optional<DebugOutputCapture> capture_;
};
