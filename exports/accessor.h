// The process-wide object behind every export: the one manager and the
// remembered connection outcome.
#pragma once

#include "operations/manager.h"

class WMIAccessor {
public:
    WMIAccessor();

    // Connects on the first call of the process; afterwards only reports.
    // Every request passes here, so the connected case stays inline.
    bool EnsureConnected() { return manager ? supported : Connect(); }
    // The manager once the gate is passed; null when the interface is not usable.
    const VELMWMIManager* ConnectedManager() { return EnsureConnected() ? manager : nullptr; }

private:
    bool Connect();

    VELMWMIManager* manager;
    bool supported;
};

// The process's accessor, built (and connected) by the first caller; later
// calls pay one test of the first-use guard, inline.
inline WMIAccessor& GetAccessor()
{
    // Never destroyed: the COM objects it holds live as long as the process.
    // A construction that raises leaves the static unset, so the next call
    // tries again.
    static WMIAccessor* const accessor = new WMIAccessor();
    return *accessor;
}

// No exception may cross into the host: mingw's unwinder cannot pass one
// through frames of another compiler, so it would end the process.
template <class Body>
bool Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return false;
    }
}
