// The process-wide object behind every export: the one manager and the
// remembered connection outcome.
#pragma once

#include "operations/manager.h"
#include "wmi/last_status.h"

#include <new>

class WMIAccessor {
public:
    WMIAccessor();

    // Connects on the first call of the process; afterwards only reports,
    // a failure with the connection's status. Every request passes here, so
    // the connected case stays inline.
    bool EnsureConnected() { return manager ? supported || ReportConnectionFailure() : Connect(); }
    // The manager once the gate is passed; null when the interface is not usable.
    const VELMWMIManager* ConnectedManager() { return EnsureConnected() ? manager : nullptr; }

private:
    bool Connect();
    bool ReportConnectionFailure() const;

    VELMWMIManager* manager;
    bool supported;
    LastStatus connectionStatus;  // why the connection failed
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
// through frames of another compiler, so it would end the process. Each
// call starts with an OK status for the calling thread.
template <class Body>
bool Guarded(Body body) noexcept
{
    try {
        ClearStatus();
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(VELM_WMI_STATUS_OUT_OF_MEMORY, E_OUTOFMEMORY);
    } catch (...) {
        // The library's own exception: a null COM pointer.
        return Fail(VELM_WMI_STATUS_NULL_OBJECT);
    }
}
