/*
 * Connects one run of the tool to the real or simulated firmware. Connect installs the line
 * capture before it activates the simulation and asks for support, so lines from both steps reach
 * the trace and the diagnostics.
 */
#include "session.h"

#include "last_status.h"
#include "simulation.h"
#include "velm_wmi.h"

#include <ostream>

Session::Session(const Options& options, std::wostream& out, std::wostream& err, const Surroundings& surroundings)
    : options(options), out(out), err(err), console(surroundings.console), clock(surroundings.clock)
{
}

int Session::Connect(bool collectDiagnostics)
{
    if (options.trace || collectDiagnostics) {
        // The callback holds this, so the session must stay at its address while the capture
        // exists.
        capture_.emplace([this, collectDiagnostics](const std::wstring& line) {
            if (options.trace) err << L"trace: " << line << std::endl;
            if (collectDiagnostics) diagnostics.push_back(line);
        });
    }
    if (options.simulate && !ActivateSimulatedFirmware(err, options.profile)) return kExitSetup;
    if (IsSupportVELMWMI()) return kExitOk;
    err << L"velmctl: the firmware interface is not usable (no VELMHW in root\\WMI, or no connection;"
        << L" --trace shows why" << (options.simulate ? L")\n" : L"; --simulate uses the simulated firmware)\n")
        << LastStatusLine();
    return kExitNotSupported;
}
