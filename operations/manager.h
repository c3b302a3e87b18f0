// VELMWMIManager: every hardware operation, each one firmware method call
// made over the process's one connection to the firmware class.
#pragma once

#include "wmi/connection.h"

#include <cstddef>
#include <cstdint>

class VELMWMIManager {
public:
    // Connection steps, run once per process by the accessor.
    bool CheckSupport();
    bool OpenWMI();

    // Single-register operations: true when the firmware method ran and
    // every value of a read came back.
    bool ReadIO_BYTE(uint16_t wPort, uint8_t* bData);
    bool WriteIO_BYTE(uint16_t wPort, uint8_t bData);
    bool ReadIO_WORD(uint16_t wPort, uint16_t* wData);
    bool WriteIO_WORD(uint16_t wPort, uint16_t wData);
    bool ReadIO_DWORD(uint16_t wPort, uint32_t* dwData);
    bool WriteIO_DWORD(uint16_t wPort, uint32_t dwData);
    bool ReadIndexIO(uint16_t wIndexPort, uint8_t Index, uint8_t* Data);
    bool WriteIndexIO(uint16_t wIndexPort, uint8_t Index, uint8_t Data);
    bool ReadMem(uint32_t dwAddr, uint8_t Width, uint32_t* dwData);
    bool WriteMem(uint32_t dwAddr, uint8_t Width, uint32_t dwData);
    bool ReadPCI(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t* dwData);
    bool WritePCI(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t dwData);
    bool ReadMSR(uint32_t Index, uint32_t* DataHi, uint32_t* DataLo);
    bool WriteMSR(uint32_t Index, uint32_t DataHi, uint32_t DataLo);
    bool ReadCPUID(uint32_t Index, uint32_t* Eax, uint32_t* Ebx, uint32_t* Ecx, uint32_t* Edx);
    bool ReadSIO(uint8_t LDN, uint8_t Index, uint8_t* Data);
    bool WriteSIO(uint8_t LDN, uint8_t Index, uint8_t Data);
    bool read_hwm(uint8_t Bank, uint8_t Index, uint8_t* Data);
    bool write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data);
    bool ReadEC(uint8_t Index, uint8_t* Data);
    bool WriteEC(uint8_t Index, uint8_t Data);

    // Bursts, one firmware call each: element i is byte i of each array.
    // A read fills data only when every value came back; a request too long
    // for one call is refused before anything is allocated.
    bool burst_read_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool burst_write_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool BurstReadEC(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool BurstWriteEC(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool BurstReadSIO(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool BurstWriteSIO(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    // Whether a burst of count elements of bytesPerElement bytes (2 for a
    // read, 3 for a write) fits one call; the bursts refuse any other.
    static bool BurstFits(uint32_t count, size_t bytesPerElement);

private:
    WMIConnection connection;
};
