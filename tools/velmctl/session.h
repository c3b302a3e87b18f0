// One run of velmctl: its options, its streams, and what has to happen
// before the library's first call.
#pragma once

#include "debug_output.h"

#include <optional>
#include <string>
#include <vector>

struct Options {
    bool simulate = false;
    bool trace = false;
    bool threaded = false;
    bool json = false;
    bool readBack = false;
    bool help = false;
    std::vector<std::wstring> words;  // the command and its arguments
};

// Bad arguments: reported with exit status 2, before any library call.
struct UsageError {
    std::wstring message;
};

class Session {
public:
    Session(const Options& options, std::wostream& out, std::wostream& err);

    // Activates the simulated firmware and the capture of diagnostic lines,
    // then probes, which connects.  kExitOk when the interface is usable.
    int Connect(bool collectDiagnostics);

    const Options& options;
    std::wostream& out;
    std::wostream& err;
    std::vector<std::wstring> diagnostics;  // collected when Connect was asked to

private:
    std::optional<DebugOutputCapture> capture_;
};
