// The process-wide object behind every export: the one manager, the
// remembered connection outcome and the threaded-request record.
#pragma once

#include "exports/thread_request.h"
#include "operations/manager.h"
#include "wmi/last_status.h"

#include <windows.h>

#include <cstdint>
#include <new>

class WMIAccessor {
public:
    WMIAccessor();

    // Connects on the first call of the process; afterwards only reports,
    // a failure with the connection's status. Every request passes here, so
    // the connected case stays inline.
    bool EnsureConnected() { return manager ? supported || ReportConnectionFailure() : Connect(); }
    // The manager once the gate is passed; null when the interface is not usable.
    VELMWMIManager* ConnectedManager() { return EnsureConnected() ? manager : nullptr; }

    bool ReadHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool ReadEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool ReadSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data);

    // A threaded request: the record filled, run on a worker of its own and
    // the values read handed back through readBack (null for a write). A
    // burst's worker works on the caller's own arrays, a read writing its
    // values straight into readBack. The threaded exports call these one at
    // a time, under the record's lock.
    bool ThreadedSingle(RequestCode code, uint32_t selector, uint8_t index, uint8_t value, uint8_t* readBack);
    bool ThreadedBurst(RequestCode code, const uint8_t* first, const uint8_t* second, uint32_t count,
                       const uint8_t* data, uint8_t* readBack);

private:
    bool Connect();
    bool ReportConnectionFailure() const;

    void SetSingleRequest(uint32_t selector, uint32_t index, const uint32_t& value);
    void SetBurstRequest(const uint8_t* first, const uint8_t* second, uint32_t n, const uint8_t* third,
                         uint8_t* received);
    bool RunWorker(RequestCode code);
    bool RunRequest();
    static DWORD WINAPI threadDealCom(LPVOID parameter);

    using BurstRead = bool (VELMWMIManager::*)(const uint8_t*, const uint8_t*, uint32_t, uint8_t*);
    using BurstWrite = bool (VELMWMIManager::*)(const uint8_t*, const uint8_t*, uint32_t, const uint8_t*);
    bool ReadBurst(BurstRead operation, const uint8_t* first, const uint8_t* second, uint32_t count, uint8_t* data);
    bool WriteBurst(BurstWrite operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                    const uint8_t* data);

    ThreadRequest request;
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
