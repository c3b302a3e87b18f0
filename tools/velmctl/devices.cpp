#include "devices.h"

#include "velm_wmi.h"

namespace {

constexpr uint32_t k8 = 0xFF;
constexpr uint32_t k16 = 0xFFFF;
constexpr uint32_t k32 = 0xFFFFFFFF;

using At = const Numbers&;
using In = const Numbers&;
using Out = Numbers&;

// A byte register behind a selector (sio, hwm, index-io), or a register at
// one address (io, ec): the exports differ only in their argument types.
template <class Selector, class Read>
bool ReadPair(Read read, At at, Out values)
{
    uint8_t data = 0;
    const bool ok = read(static_cast<Selector>(at[0]), static_cast<uint8_t>(at[1]), &data);
    values[0] = data;
    return ok;
}

template <class Selector, class Write>
bool WritePair(Write write, At at, In values)
{
    return write(static_cast<Selector>(at[0]), static_cast<uint8_t>(at[1]), static_cast<uint8_t>(values[0]));
}

template <class Address, class Data, class Read>
bool ReadSingle(Read read, At at, Out values)
{
    Data data = 0;
    const bool ok = read(static_cast<Address>(at[0]), &data);
    values[0] = data;
    return ok;
}

template <class Address, class Data, class Write>
bool WriteSingle(Write write, At at, In values)
{
    return write(static_cast<Address>(at[0]), static_cast<Data>(values[0]));
}

bool ReadMem(At at, Out values)
{
    return read_mem(at[0], static_cast<uint8_t>(at[1]), &values[0]);
}

bool WriteMem(At at, In values)
{
    return write_mem(at[0], static_cast<uint8_t>(at[1]), values[0]);
}

bool ReadPci(At at, Out values)
{
    return read_pci(static_cast<uint8_t>(at[0]), static_cast<uint8_t>(at[1]), static_cast<uint8_t>(at[2]),
                    static_cast<uint16_t>(at[3]), static_cast<uint8_t>(at[4]), &values[0]);
}

bool WritePci(At at, In values)
{
    return write_pci(static_cast<uint8_t>(at[0]), static_cast<uint8_t>(at[1]), static_cast<uint8_t>(at[2]),
                     static_cast<uint16_t>(at[3]), static_cast<uint8_t>(at[4]), values[0]);
}

bool ReadMsr(At at, Out values) { return read_msr(at[0], &values[0], &values[1]); }
bool WriteMsr(At at, In values) { return write_msr(at[0], values[0], values[1]); }

bool ReadCpuid(At at, Out values)
{
    return read_cpuid(at[0], &values[0], &values[1], &values[2], &values[3]);
}

// Leaf 0 spells the vendor in EBX, EDX, ECX.
std::wstring CpuVendor(At at, In values)
{
    return at[0] == 0 ? CpuidText({values[1], values[3], values[2]}, false) : std::wstring();
}

const Field kValue8{L"VALUE", k8};

const Device kDevices[] = {
    {L"io", L"byte", L"an I/O port, 8 bits", {{L"PORT", k16}}, {kValue8},
     [](At at, Out out) { return ReadSingle<uint16_t, uint8_t>(read_io_byte, at, out); },
     [](At at, In in) { return WriteSingle<uint16_t, uint8_t>(write_io_byte, at, in); }},
    {L"io", L"word", L"an I/O port, 16 bits", {{L"PORT", k16}}, {{L"VALUE", k16}},
     [](At at, Out out) { return ReadSingle<uint16_t, uint16_t>(read_io_word, at, out); },
     [](At at, In in) { return WriteSingle<uint16_t, uint16_t>(write_io_word, at, in); }},
    {L"io", L"dword", L"an I/O port, 32 bits", {{L"PORT", k16}}, {{L"VALUE", k32}},
     [](At at, Out out) { return ReadSingle<uint16_t, uint32_t>(read_io_dword, at, out); },
     [](At at, In in) { return WriteSingle<uint16_t, uint32_t>(write_io_dword, at, in); }},
    {L"index-io", nullptr, L"an index/data port pair (the data port follows the index port)",
     {{L"INDEXPORT", k16}, {L"INDEX", k8}}, {kValue8},
     [](At at, Out out) { return ReadPair<uint16_t>(read_index_io, at, out); },
     [](At at, In in) { return WritePair<uint16_t>(write_index_io, at, in); },
     [](At at, Out out) { return ReadPair<uint16_t>(read_index_io_thread, at, out); },
     [](At at, In in) { return WritePair<uint16_t>(write_index_io_thread, at, in); }},
    {L"mem", nullptr, L"physical memory; WIDTH in bytes: 1, 2 or 4",
     {{L"ADDR", k32}, {L"WIDTH", 4, true}}, {{L"VALUE", k32}}, ReadMem, WriteMem},
    {L"pci", nullptr, L"PCI configuration space; WIDTH in bytes: 1, 2 or 4",
     {{L"BUS", k8}, {L"DEV", 31}, {L"FUNC", 7}, {L"REG", 0xFFF}, {L"WIDTH", 4, true}}, {{L"VALUE", k32}},
     ReadPci, WritePci},
    {L"msr", nullptr, L"a model-specific register as two halves: HI bits 63-32, LO bits 31-0",
     {{L"INDEX", k32}}, {{L"HI", k32}, {L"LO", k32}}, ReadMsr, WriteMsr, nullptr, nullptr, nullptr, nullptr, true},
    {L"cpuid", nullptr, L"a CPUID leaf (no sub-leaf); read only",
     {{L"LEAF", k32}}, {{L"EAX", k32}, {L"EBX", k32}, {L"ECX", k32}, {L"EDX", k32}}, ReadCpuid, nullptr,
     nullptr, nullptr, CpuVendor, L"vendor"},
    {L"sio", nullptr, L"a Super I/O register of a logical device (below 0x30: the chip's global ones)",
     {{L"LDN", k8}, {L"INDEX", k8}}, {kValue8},
     [](At at, Out out) { return ReadPair<uint8_t>(read_sio, at, out); },
     [](At at, In in) { return WritePair<uint8_t>(write_sio, at, in); },
     [](At at, Out out) { return ReadPair<uint8_t>(read_sio_thread, at, out); },
     [](At at, In in) { return WritePair<uint8_t>(write_sio_thread, at, in); }},
    {L"hwm", nullptr, L"a hardware-monitor register", {{L"BANK", k8}, {L"INDEX", k8}}, {kValue8},
     [](At at, Out out) { return ReadPair<uint8_t>(read_hwm, at, out); },
     [](At at, In in) { return WritePair<uint8_t>(write_hwm, at, in); },
     [](At at, Out out) { return ReadPair<uint8_t>(read_hwm_thread, at, out); },
     [](At at, In in) { return WritePair<uint8_t>(write_hwm_thread, at, in); }},
    {L"ec", nullptr, L"an embedded-controller register (bank 0)", {{L"INDEX", k8}}, {kValue8},
     [](At at, Out out) { return ReadSingle<uint8_t, uint8_t>(read_ec, at, out); },
     [](At at, In in) { return WriteSingle<uint8_t, uint8_t>(write_ec, at, in); },
     [](At at, Out out) { return ReadSingle<uint8_t, uint8_t>(read_ec_thread, at, out); },
     [](At at, In in) { return WriteSingle<uint8_t, uint8_t>(write_ec_thread, at, in); }},
};

}  // namespace

std::span<const Device> Devices() { return kDevices; }

const Device* FindDevice(std::wstring_view name, std::wstring_view variant)
{
    for (const Device& device : kDevices)
        if (name == device.name && variant == (device.variant ? device.variant : L"")) return &device;
    return nullptr;
}

std::wstring ExportName(const wchar_t* verb, const Device& device, bool threaded)
{
    std::wstring name = std::wstring(verb) + L"_" + device.name;
    for (wchar_t& c : name)
        if (c == L'-') c = L'_';
    if (device.variant) name += std::wstring(L"_") + device.variant;
    if (threaded) name += L"_thread";
    return name;
}

std::wstring CpuidText(std::initializer_list<uint32_t> words, bool dropNul)
{
    std::wstring text;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8) {
            const auto c = static_cast<unsigned char>(word >> shift);
            if (c || !dropNul) text.push_back(c >= 0x20 && c < 0x7F ? wchar_t(c) : L'.');
        }
    return text;
}

uint32_t ValueMax(const Device& device, const Field& field, const Numbers& at)
{
    for (size_t i = 0; i < device.at.size(); ++i)
        if (device.at[i].isByteWidth) return at[i] == 4 ? k32 : (1u << (8 * at[i])) - 1;
    return field.max;
}
