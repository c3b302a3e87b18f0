// One run of velmctl: its options, its streams and surroundings, and what
// has to happen before the library's first call.
#pragma once

#include "debug_output.h"
#include "options.h"
#include "velmctl.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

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
