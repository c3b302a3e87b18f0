/*
 * Describes each kind of register velmctl can reach as a row of one table, and adapts the
 * library's exports, whose argument types differ, to a common signature. A row's at fields give
 * the order of the numbers that locate a register, its values fields the order of the data. The
 * adapters pick both by position, so a row's fields and its adapter have to change together. The
 * functions at the end look rows up, spell the name of the export behind one and work out how far
 * an access reaches and how large a value may be.
 */
#include "devices.h"

#include "velm_wmi.h"

#include <stdexcept>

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
    // The export stores a single byte, so it gets a local of that type, which is then widened.
    // Starting from 0 gives values[0] a defined content even when the call fails without storing.
    uint8_t data = 0;
    const bool ok = read(static_cast<Selector>(at[0]), static_cast<uint8_t>(at[1]), &data);
    values[0] = data;
    return ok;
}

// Only Selector is named by the caller; the export's type is deduced. The casts keep just the low
// bits, so a value of 0x123 would go out as 0x23: numbers have to be within their fields' maximum
// before they get here.
template <class Selector, class Write>
bool WritePair(Write write, At at, In values)
{
    return write(static_cast<Selector>(at[0]), static_cast<uint8_t>(at[1]), static_cast<uint8_t>(values[0]));
}

// Address and data have separate types because they vary independently: a port number is 16 bits
// wide whether 8, 16 or 32 bits are read there, while ec uses a byte for both.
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

// No local is needed as in ReadSingle: the export stores its result straight into the first value.
// The second number is the width in bytes, not part of the address.
bool ReadMem(At at, Out values)
{
    return read_mem(at[0], static_cast<uint8_t>(at[1]), &values[0]);
}

bool WriteMem(At at, In values)
{
    return write_mem(at[0], static_cast<uint8_t>(at[1]), values[0]);
}

// The numbers come as bus, device, function, register and width. The register keeps 16 bits
// because extended configuration space runs to 0xFFF, beyond a byte.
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

// The high half comes first: a register holding 0x0000000100000002 reads as the values 1 and 2.
// WriteMsr takes them in the same order.
bool ReadMsr(At at, Out values)
{
    return read_msr(at[0], &values[0], &values[1]);
}
bool WriteMsr(At at, In values)
{
    return write_msr(at[0], values[0], values[1]);
}

// The values are EAX, EBX, ECX, EDX in that order, which CpuVendor relies on when it rearranges
// them.
bool ReadCpuid(At at, Out values)
{
    return read_cpuid(at[0], &values[0], &values[1], &values[2], &values[3]);
}

// Leaf 0 spells the vendor in EBX, EDX, ECX.
std::wstring CpuVendor(At at, In values)
{
    // Zero bytes are kept as dots, so the vendor text has twelve characters. Any other leaf gives
    // an empty note.
    return at[0] == 0 ? CpuidText({values[1], values[3], values[2]}, false) : std::wstring();
}

const Field kValue8{.name = L"VALUE", .max = k8};
const Field kPort{.name = L"PORT", .max = k16, .isAddress = true};
// Marks the number that sets the size of an access: AccessLast and ValueMax use it in place of the
// row's fixed accessBytes and the field's own maximum.
const Field kWidth{.name = L"WIDTH", .max = 4, .isByteWidth = true};
// One past the last port, whereas kPort's max is the last port itself.
constexpr uint64_t kIoSpace = 0x10000;

// Each access size of io is a row of its own, told apart by variant. The accessBytes of index-io
// is 2 because it touches the index port and the data port after it. A row without write is read
// only, and one without the threaded pair has no _thread exports to offer. Rows that set no
// spaceSize, such as hwm, have no field marked as an address and are bounded by their fields'
// maximum alone.
const Device kDevices[] = {
    {.name = L"io",
     .variant = L"byte",
     .summary = L"an I/O port, 8 bits",
     .at = {kPort},
     .values = {kValue8},
     .read = [](At at, Out out) { return ReadSingle<uint16_t, uint8_t>(read_io_byte, at, out); },
     .write = [](At at, In in) { return WriteSingle<uint16_t, uint8_t>(write_io_byte, at, in); },
     .spaceSize = kIoSpace},
    {.name = L"io",
     .variant = L"word",
     .summary = L"an I/O port, 16 bits",
     .at = {kPort},
     .values = {{.name = L"VALUE", .max = k16}},
     .read = [](At at, Out out) { return ReadSingle<uint16_t, uint16_t>(read_io_word, at, out); },
     .write = [](At at, In in) { return WriteSingle<uint16_t, uint16_t>(write_io_word, at, in); },
     .spaceSize = kIoSpace,
     .accessBytes = 2},
    {.name = L"io",
     .variant = L"dword",
     .summary = L"an I/O port, 32 bits",
     .at = {kPort},
     .values = {{.name = L"VALUE", .max = k32}},
     .read = [](At at, Out out) { return ReadSingle<uint16_t, uint32_t>(read_io_dword, at, out); },
     .write = [](At at, In in) { return WriteSingle<uint16_t, uint32_t>(write_io_dword, at, in); },
     .spaceSize = kIoSpace,
     .accessBytes = 4},
    {.name = L"index-io",
     .summary = L"an index/data port pair (the data port follows the index port)",
     .at = {{.name = L"INDEXPORT", .max = k16, .isAddress = true}, {.name = L"INDEX", .max = k8}},
     .values = {kValue8},
     .read = [](At at, Out out) { return ReadPair<uint16_t>(read_index_io, at, out); },
     .write = [](At at, In in) { return WritePair<uint16_t>(write_index_io, at, in); },
     .readThreaded = [](At at, Out out) { return ReadPair<uint16_t>(read_index_io_thread, at, out); },
     .writeThreaded = [](At at, In in) { return WritePair<uint16_t>(write_index_io_thread, at, in); },
     .spaceSize = kIoSpace,
     .accessBytes = 2},
    {.name = L"mem",
     .summary = L"physical memory; WIDTH in bytes: 1, 2 or 4",
     .at = {{.name = L"ADDR", .max = k32, .isAddress = true}, kWidth},
     .values = {{.name = L"VALUE", .max = k32}},
     .read = ReadMem,
     .write = WriteMem,
     .spaceSize = 0x100000000ull},
    {.name = L"pci",
     .summary = L"PCI configuration space; WIDTH in bytes: 1, 2 or 4",
     .at = {{.name = L"BUS", .max = k8},
            {.name = L"DEV", .max = 31},
            {.name = L"FUNC", .max = 7},
            {.name = L"REG", .max = 0xFFF, .isAddress = true},
            kWidth},
     .values = {{.name = L"VALUE", .max = k32}},
     .read = ReadPci,
     .write = WritePci,
     .spaceSize = 0x1000},
    {.name = L"msr",
     .summary = L"a model-specific register as two halves: HI bits 63-32, LO bits 31-0",
     .at = {{.name = L"INDEX", .max = k32}},
     .values = {{.name = L"HI", .max = k32}, {.name = L"LO", .max = k32}},
     .read = ReadMsr,
     .write = WriteMsr,
     .joinedValues = true},
    {.name = L"cpuid",
     .summary = L"a CPUID leaf (no sub-leaf); read only",
     .at = {{.name = L"LEAF", .max = k32}},
     .values = {{.name = L"EAX", .max = k32},
                {.name = L"EBX", .max = k32},
                {.name = L"ECX", .max = k32},
                {.name = L"EDX", .max = k32}},
     .read = ReadCpuid,
     .note = CpuVendor,
     .noteName = L"vendor"},
    {.name = L"sio",
     .summary = L"a Super I/O register of a logical device (below 0x30: the chip's global ones)",
     .at = {{.name = L"LDN", .max = k8}, {.name = L"INDEX", .max = k8}},
     .values = {kValue8},
     .read = [](At at, Out out) { return ReadPair<uint8_t>(read_sio, at, out); },
     .write = [](At at, In in) { return WritePair<uint8_t>(write_sio, at, in); },
     .readThreaded = [](At at, Out out) { return ReadPair<uint8_t>(read_sio_thread, at, out); },
     .writeThreaded = [](At at, In in) { return WritePair<uint8_t>(write_sio_thread, at, in); }},
    {.name = L"hwm",
     .summary = L"a hardware-monitor register",
     .at = {{.name = L"BANK", .max = k8}, {.name = L"INDEX", .max = k8}},
     .values = {kValue8},
     .read = [](At at, Out out) { return ReadPair<uint8_t>(read_hwm, at, out); },
     .write = [](At at, In in) { return WritePair<uint8_t>(write_hwm, at, in); },
     .readThreaded = [](At at, Out out) { return ReadPair<uint8_t>(read_hwm_thread, at, out); },
     .writeThreaded = [](At at, In in) { return WritePair<uint8_t>(write_hwm_thread, at, in); }},
    {.name = L"ec",
     .summary = L"an embedded-controller register (bank 0)",
     .at = {{.name = L"INDEX", .max = k8}},
     .values = {kValue8},
     .read = [](At at, Out out) { return ReadSingle<uint8_t, uint8_t>(read_ec, at, out); },
     .write = [](At at, In in) { return WriteSingle<uint8_t, uint8_t>(write_ec, at, in); },
     .readThreaded = [](At at, Out out) { return ReadSingle<uint8_t, uint8_t>(read_ec_thread, at, out); },
     .writeThreaded = [](At at, In in) { return WriteSingle<uint8_t, uint8_t>(write_ec_thread, at, in); }},
};

}  // namespace

// A view of the static table, valid for as long as the program runs.
std::span<const Device> Devices()
{
    return kDevices;
}

// Name and variant must both match, and a row without a variant matches only an empty one. So "io"
// with no variant finds nothing, while "io" with "word" finds the 16-bit row.
const Device* FindDevice(std::wstring_view name, std::wstring_view variant)
{
    for (const Device& device : kDevices)
        if (name == device.name && variant == (device.variant ? device.variant : L"")) return &device;
    return nullptr;
}

// For names the program itself spells out: a miss is a programming error and throws, where
// FindDevice returns null for the caller to handle.
const Device& DeviceNamed(std::wstring_view name, std::wstring_view variant)
{
    if (const Device* device = FindDevice(name, variant)) return *device;
    // Narrowed character by character, which is enough for the ASCII names of the table.
    std::string missing(name.begin(), name.end());
    if (!variant.empty()) missing += " " + std::string(variant.begin(), variant.end());
    throw std::logic_error("no device \"" + missing + "\" in velmctl's table");
}

// Builds the export's name from its parts: "read" with index-io, threaded, gives
// read_index_io_thread, and "write" with the byte row of io gives write_io_byte.
std::wstring ExportName(const wchar_t* verb, const Device& device, bool threaded)
{
    std::wstring name = std::wstring(verb) + L"_" + device.name;
    for (wchar_t& c : name)
        if (c == L'-') c = L'_';
    if (device.variant) name += std::wstring(L"_") + device.variant;
    if (threaded) name += L"_thread";
    return name;
}

// Takes each word's lowest byte first, the order in which CPUID packs text: 0x64636261 becomes
// "abcd". Bytes outside printable ASCII turn into dots.
std::wstring CpuidText(std::initializer_list<uint32_t> words, bool dropNul)
{
    std::wstring text;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8) {
            const auto c = static_cast<unsigned char>(word >> shift);
            // A zero byte is skipped or shown as a dot: 0x00636261 gives "abc" with dropNul and
            // "abc." without.
            if (c || !dropNul) text.push_back(c >= 0x20 && c < 0x7F ? wchar_t(c) : L'.');
        }
    return text;
}

// The last address an access touches, to be held against spaceSize. For pci, register 0xFFE with
// width 4 ends at 0x1001, past the last register 0xFFF.
uint64_t AccessLast(const Device& device, const Numbers& at)
{
    // 64 bits, so an access at the top of physical memory does not wrap: 0xFFFFFFFF with width 4
    // ends at 0x100000002.
    uint64_t first = 0;
    uint64_t bytes = device.accessBytes;
    for (size_t i = 0; i < device.at.size(); ++i) {
        if (device.at[i].isAddress) first = at[i];
        // A width given by the user replaces the row's fixed size.
        if (device.at[i].isByteWidth) bytes = at[i];
    }
    return first + bytes - 1;
}

// The largest value a field may take at this place. With a width among the numbers it follows from
// that: 1 gives 0xFF and 2 gives 0xFFFF. Otherwise the field's own maximum holds.
uint32_t ValueMax(const Device& device, const Field& field, const Numbers& at)
{
    // Width 4 is a case of its own, because shifting a 32-bit number by 32 is undefined.
    for (size_t i = 0; i < device.at.size(); ++i)
        if (device.at[i].isByteWidth) return at[i] == 4 ? k32 : (1u << (8 * at[i])) - 1;
    return field.max;
}
