#include "exports/accessor.h"

WMIAccessor::WMIAccessor() : request{}, manager(nullptr), supported(false), connectionStatus{}
{
    EnsureConnected();
}

bool WMIAccessor::Connect()
{
    manager = new VELMWMIManager();  // zero-filled: every field null
    supported = manager->CheckSupport() && manager->OpenWMI();
    if (!supported) connectionStatus = CurrentStatus();
    return supported;
}

bool WMIAccessor::ReportConnectionFailure() const
{
    SetStatus(connectionStatus);
    return false;
}

// The gate, then the manager's round trip on the caller's own arrays.
bool WMIAccessor::ReadBurst(BurstRead operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                            uint8_t* data)
{
    return EnsureConnected() && (manager->*operation)(first, second, count, data);
}

bool WMIAccessor::WriteBurst(BurstWrite operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                             const uint8_t* data)
{
    return EnsureConnected() && (manager->*operation)(first, second, count, data);
}

bool WMIAccessor::ReadHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ReadBurst(&VELMWMIManager::burst_read_hwm, banks, indexes, count, data);
}
bool WMIAccessor::WriteHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return WriteBurst(&VELMWMIManager::burst_write_hwm, banks, indexes, count, data);
}
bool WMIAccessor::ReadEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ReadBurst(&VELMWMIManager::BurstReadEC, banks, indexes, count, data);
}
bool WMIAccessor::WriteEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return WriteBurst(&VELMWMIManager::BurstWriteEC, banks, indexes, count, data);
}
bool WMIAccessor::ReadSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ReadBurst(&VELMWMIManager::BurstReadSIO, ldns, indexes, count, data);
}
bool WMIAccessor::WriteSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return WriteBurst(&VELMWMIManager::BurstWriteSIO, ldns, indexes, count, data);
}
