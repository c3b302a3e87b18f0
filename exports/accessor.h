// The process-wide object behind every export: the one manager, the
// remembered connection outcome and the threaded-request record.
#pragma once

#include "wmi/manager.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One threaded request: filled by the calling thread, read by its worker.
struct ThreadRequest {
    uint32_t requestType;
    HANDLE workerThread;
    std::vector<uint32_t> selectors;  // bank, logical device, index port or 0
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> values;     // data in; values read out
    uint32_t count;
};

class WMIAccessor {
public:
    WMIAccessor();

    // Connects on the first call of the process; afterwards only reports.
    bool EnsureConnected();

    bool ReadHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool ReadEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool ReadSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data);

    void SetSingleRequest(uint32_t selector, uint32_t index, const uint32_t& value);
    void SetBurstRequest(const uint8_t* first, const uint8_t* second, uint32_t n, const uint8_t* third);

    ThreadRequest request;
    VELMWMIManager* manager;
    bool supported;

private:
    using BurstRead = bool (VELMWMIManager::*)(const std::wstring&, std::wstring&);
    using BurstWrite = bool (VELMWMIManager::*)(const std::wstring&);
    bool ReadBurst(BurstRead operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                   uint8_t* data);
    bool WriteBurst(BurstWrite operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                    const uint8_t* data);
};

// The process's accessor, built (and connected) by the first caller.
WMIAccessor& GetAccessor();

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
