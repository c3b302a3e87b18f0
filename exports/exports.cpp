// The plain exports: the probe, the SMBus entry points, the single-register
// requests and the bursts.
#include "exports/accessor.h"
#include "velm_wmi.h"
#include "wmi/log.h"

#include <tuple>

namespace {

// Passes the connection gate, then runs body on the manager.
template <class Body>
bool Connected(Body body) noexcept
{
    return Guarded([&] {
        VELMWMIManager* manager = GetAccessor().ConnectedManager();
        return manager && body(*manager);
    });
}

// A read export: the gate, then the operation into zeroed locals, which are
// copied out whatever it returned, so an output that was not read becomes 0.
template <class Read, class... Output>
bool ReadExport(Read read, Output*... outputs) noexcept
{
    return Connected([&](VELMWMIManager& manager) {
        std::tuple<Output...> locals{};
        const bool ok = std::apply([&](Output&... local) { return read(manager, &local...); }, locals);
        std::apply([&](Output&... local) { ((*outputs = local), ...); }, locals);
        return ok;
    });
}

bool SmbusAnswer(const wchar_t* line) noexcept
{
    return Connected([&](VELMWMIManager&) {
        if (line) Log(line);
        return true;
    });
}

}  // namespace

extern "C" {

bool __stdcall IsSupportVELMWMI()
{
    return Guarded([] { return GetAccessor().EnsureConnected(); });
}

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

bool __stdcall read_io_byte(uint16_t wPort, uint8_t* bData)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadIO_BYTE(wPort, out...); }, bData);
}
bool __stdcall write_io_byte(uint16_t wPort, uint8_t bData)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteIO_BYTE(wPort, bData); });
}
bool __stdcall read_io_word(uint16_t wPort, uint16_t* wData)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadIO_WORD(wPort, out...); }, wData);
}
bool __stdcall write_io_word(uint16_t wPort, uint16_t wData)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteIO_WORD(wPort, wData); });
}
bool __stdcall read_io_dword(uint16_t wPort, uint32_t* dwData)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadIO_DWORD(wPort, out...); }, dwData);
}
bool __stdcall write_io_dword(uint16_t wPort, uint32_t dwData)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteIO_DWORD(wPort, dwData); });
}
bool __stdcall read_index_io(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadIndexIO(wIndexPort, Index, out...); }, Data);
}
bool __stdcall write_index_io(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteIndexIO(wIndexPort, Index, Data); });
}
bool __stdcall read_mem(uint32_t dwAddr, uint8_t Width, uint32_t* dwData)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadMem(dwAddr, Width, out...); }, dwData);
}
bool __stdcall write_mem(uint32_t dwAddr, uint8_t Width, uint32_t dwData)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteMem(dwAddr, Width, dwData); });
}
bool __stdcall read_pci(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t* dwData)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadPCI(Bus, Dev, Func, Reg, Width, out...); },
                      dwData);
}
bool __stdcall write_pci(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t dwData)
{
    return Connected([&](VELMWMIManager& m) { return m.WritePCI(Bus, Dev, Func, Reg, Width, dwData); });
}
bool __stdcall read_msr(uint32_t Index, uint32_t* DataHi, uint32_t* DataLo)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadMSR(Index, out...); }, DataHi, DataLo);
}
bool __stdcall write_msr(uint32_t Index, uint32_t DataHi, uint32_t DataLo)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteMSR(Index, DataHi, DataLo); });
}
bool __stdcall read_cpuid(uint32_t Index, uint32_t* Eax, uint32_t* Ebx, uint32_t* Ecx, uint32_t* Edx)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadCPUID(Index, out...); }, Eax, Ebx, Ecx, Edx);
}
bool __stdcall read_sio(uint8_t LDN, uint8_t Index, uint8_t* Data)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadSIO(LDN, Index, out...); }, Data);
}
bool __stdcall write_sio(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteSIO(LDN, Index, Data); });
}
bool __stdcall read_hwm(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.read_hwm(Bank, Index, out...); }, Data);
}
bool __stdcall write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return Connected([&](VELMWMIManager& m) { return m.write_hwm(Bank, Index, Data); });
}
bool __stdcall read_ec(uint8_t Index, uint8_t* Data)
{
    return ReadExport([=](VELMWMIManager& m, auto... out) { return m.ReadEC(Index, out...); }, Data);
}
bool __stdcall write_ec(uint8_t Index, uint8_t Data)
{
    return Connected([&](VELMWMIManager& m) { return m.WriteEC(Index, Data); });
}

bool __stdcall burst_read_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return Guarded([&] { return GetAccessor().ReadHwmBurst(banks, indexes, count, data); });
}
bool __stdcall burst_write_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return Guarded([&] { return GetAccessor().WriteHwmBurst(banks, indexes, count, data); });
}
bool __stdcall burst_read_ec(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return Guarded([&] { return GetAccessor().ReadEcBurst(banks, indexes, count, data); });
}
bool __stdcall burst_write_ec(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return Guarded([&] { return GetAccessor().WriteEcBurst(banks, indexes, count, data); });
}
bool __stdcall burst_read_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return Guarded([&] { return GetAccessor().ReadSioBurst(ldns, indexes, count, data); });
}
bool __stdcall burst_write_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return Guarded([&] { return GetAccessor().WriteSioBurst(ldns, indexes, count, data); });
}

}  // extern "C"
