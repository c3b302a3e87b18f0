// The plain exports: the probe, the SMBus entry points, the single-register
// requests and the bursts.
#include "exports/export_calls.h"
#include "velm_wmi.h"
#include "wmi/log.h"

#include <tuple>

namespace {

// A plain burst: the gate, then its length, then the row.
template <class Data>
bool BurstExport(const BurstOperation<Data>& row, const uint8_t* selectors, const uint8_t* indexes, uint32_t count,
                 Data* data) noexcept
{
    // The lambda refers to this call's own parameters, which works because Guarded runs it before
    // returning.
    return Guarded([&] {
        const VELMWMIManager* manager = GetAccessor().ConnectedManager();
        if (!manager) return false;
        // The length is checked after the gate, so without a connection the caller gets the
        // connection's status even when count is too large as well. An empty result ends the call
        // before RunBurst.
        const auto burst = CheckedBurst<Data>::Of(selectors, indexes, count, data);
        return burst && manager->RunBurst(row, *burst);
    });
}

// True means only that the connection stands: the SMBus exports pass none of their arguments on. A
// null line skips the log, and so does a failed connection, since the gate returns first.
bool SmbusAnswer(const wchar_t* line) noexcept
{
    return Guarded([&] {
        if (!GetAccessor().EnsureConnected()) return false;
        if (line) Log(line);
        return true;
    });
}

}  // namespace

extern "C" {

// On the first call GetAccessor already connects while constructing, and EnsureConnected then only
// reports. After a failed connection that report is needed each time, because Guarded has just
// cleared the thread's status.
bool __stdcall IsSupportVELMWMI()
{
    return Guarded([] { return GetAccessor().EnsureConnected(); });
}

// The unnamed parameters still count: in 32-bit code a __stdcall function pops its own arguments,
// here 4 slots of 4 bytes, so dropping one would leave the caller's stack 4 bytes off.
bool __stdcall read_smbus_byte(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SmbusAnswer(L"read_smbus_byte");
}
bool __stdcall write_smbus_byte(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SmbusAnswer(L"write_smbus_byte");
}
bool __stdcall read_smbus_word(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SmbusAnswer(nullptr);
}
bool __stdcall write_smbus_word(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SmbusAnswer(nullptr);
}
bool __stdcall read_smbus_block(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SmbusAnswer(nullptr);
}
bool __stdcall write_smbus_block(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SmbusAnswer(nullptr);
}

// bData must not be null: once connected, SingleExport writes through it even when the row fails.
bool __stdcall read_io_byte(uint16_t wPort, uint8_t* bData)
{
    return SingleExport(kReadIoByte, std::tuple{wPort}, bData);
}
// A write has no outputs, so SingleExport copies nothing back and the bool is the whole answer.
bool __stdcall write_io_byte(uint16_t wPort, uint8_t bData)
{
    return SingleExport(kWriteIoByte, std::tuple{wPort, bData});
}
// Out is deduced from both the row and the pointer, so a pointer of another width than the row's
// output does not compile.
bool __stdcall read_io_word(uint16_t wPort, uint16_t* wData)
{
    return SingleExport(kReadIoWord, std::tuple{wPort}, wData);
}
bool __stdcall write_io_word(uint16_t wPort, uint16_t wData)
{
    return SingleExport(kWriteIoWord, std::tuple{wPort, wData});
}
bool __stdcall read_io_dword(uint16_t wPort, uint32_t* dwData)
{
    return SingleExport(kReadIoDword, std::tuple{wPort}, dwData);
}
bool __stdcall write_io_dword(uint16_t wPort, uint32_t dwData)
{
    return SingleExport(kWriteIoDword, std::tuple{wPort, dwData});
}
// read_index_io_thread builds the same tuple for the same row, so a change to the arguments has to
// be made in both.
bool __stdcall read_index_io(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return SingleExport(kReadIndexIo, std::tuple{wIndexPort, Index}, Data);
}
bool __stdcall write_index_io(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return SingleExport(kWriteIndexIo, std::tuple{wIndexPort, Index, Data});
}
// The output is 32 bits wide whatever Width says.
bool __stdcall read_mem(uint32_t dwAddr, uint8_t Width, uint32_t* dwData)
{
    return SingleExport(kReadMem, std::tuple{dwAddr, Width}, dwData);
}
bool __stdcall write_mem(uint32_t dwAddr, uint8_t Width, uint32_t dwData)
{
    return SingleExport(kWriteMem, std::tuple{dwAddr, Width, dwData});
}
// The tuple is positional, and Bus, Dev, Func and Width share one type, so the compiler would not
// notice two of them swapped.
bool __stdcall read_pci(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t* dwData)
{
    return SingleExport(kReadPci, std::tuple{Bus, Dev, Func, Reg, Width}, dwData);
}
bool __stdcall write_pci(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t dwData)
{
    return SingleExport(kWritePci, std::tuple{Bus, Dev, Func, Reg, Width, dwData});
}
// DataHi comes before DataLo, in the order of the row's outputs; both are uint32_t, so a swap
// would compile.
bool __stdcall read_msr(uint32_t Index, uint32_t* DataHi, uint32_t* DataLo)
{
    return SingleExport(kReadMsr, std::tuple{Index}, DataHi, DataLo);
}
bool __stdcall write_msr(uint32_t Index, uint32_t DataHi, uint32_t DataLo)
{
    return SingleExport(kWriteMsr, std::tuple{Index, DataHi, DataLo});
}
// The four results are copied left to right, so if two pointers are equal the later register
// stays.
bool __stdcall read_cpuid(uint32_t Index, uint32_t* Eax, uint32_t* Ebx, uint32_t* Ecx, uint32_t* Edx)
{
    return SingleExport(kReadCpuid, std::tuple{Index}, Eax, Ebx, Ecx, Edx);
}
bool __stdcall read_sio(uint8_t LDN, uint8_t Index, uint8_t* Data)
{
    return SingleExport(kReadSio, std::tuple{LDN, Index}, Data);
}
bool __stdcall write_sio(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return SingleExport(kWriteSio, std::tuple{LDN, Index, Data});
}
bool __stdcall read_hwm(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return SingleExport(kReadHwm, std::tuple{Bank, Index}, Data);
}
bool __stdcall write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return SingleExport(kWriteHwm, std::tuple{Bank, Index, Data});
}
bool __stdcall read_ec(uint8_t Index, uint8_t* Data)
{
    return SingleExport(kReadEc, std::tuple{Index}, Data);
}
bool __stdcall write_ec(uint8_t Index, uint8_t Data)
{
    return SingleExport(kWriteEc, std::tuple{Index, Data});
}

bool __stdcall burst_read_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return BurstExport(kBurstReadHwm, banks, indexes, count, data);
}
// The const on data makes this BurstExport<const uint8_t>, which accepts only a row declared for
// const data; a read row would not compile here.
bool __stdcall burst_write_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return BurstExport(kBurstWriteHwm, banks, indexes, count, data);
}
// Unlike read_ec, which takes an index alone, the burst form also takes banks.
bool __stdcall burst_read_ec(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return BurstExport(kBurstReadEc, banks, indexes, count, data);
}
bool __stdcall burst_write_ec(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return BurstExport(kBurstWriteEc, banks, indexes, count, data);
}
// The logical device numbers take the selector place that banks have in the other bursts.
bool __stdcall burst_read_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return BurstExport(kBurstReadSio, ldns, indexes, count, data);
}
bool __stdcall burst_write_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return BurstExport(kBurstWriteSio, ldns, indexes, count, data);
}

}  // extern "C"
