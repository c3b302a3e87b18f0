/*
 * Defines the table of firmware methods: each entry pairs a name and its parameter lists with a
 * handler that works on a Model. Handlers take inputs from the MethodCall by position in the input
 * list, answer by position in the output list, and return false to refuse a call; range checks
 * come before the Model is touched. FindMethod looks entries up through an index built on first
 * use, while IsParameterName scans the table itself.
 */
#include "wbem/firmware_methods.h"

#include "wbem/burst_text.h"
#include "wbem/names.h"

#include <map>

namespace velmsim {
namespace {

// The entries of kMethods share these parameters, so a changed name or type here reaches each
// method that lists it.
const Param wPort{L"wPort", CIM_UINT16};
const Param bData{L"bData", CIM_UINT8};
const Param wData{L"wData", CIM_UINT16};
const Param dwData{L"dwData", CIM_UINT32};
const Param dwAddr{L"dwAddr", CIM_UINT32};
const Param width{L"Width", CIM_UINT8};
const Param bus{L"Bus", CIM_UINT8};
const Param dev{L"Dev", CIM_UINT8};
const Param func{L"Func", CIM_UINT8};
const Param reg{L"Reg", CIM_UINT16};
const Param wIndexPort{L"wIndexPort", CIM_UINT16};
const Param index8{L"Index", CIM_UINT8};
const Param index32{L"Index", CIM_UINT32};
const Param data{L"Data", CIM_UINT8};
const Param dataHi{L"DataHi", CIM_UINT32};
const Param dataLo{L"DataLo", CIM_UINT32};
const Param eax{L"Eax", CIM_UINT32};
const Param ebx{L"Ebx", CIM_UINT32};
const Param ecx{L"Ecx", CIM_UINT32};
const Param edx{L"Edx", CIM_UINT32};
const Param ldn{L"LDN", CIM_UINT8};
const Param bank{L"Bank", CIM_UINT8};
const Param bankIndexArray{L"BankIndexArray", CIM_STRING};
const Param bankIndexDataArray{L"BankIndexDataArray", CIM_STRING};
const Param ldnIndexArray{L"LdnIndexArray", CIM_STRING};
const Param ldnIndexDataArray{L"LdnIndexDataArray", CIM_STRING};
const Param dataArray{L"DataArray", CIM_STRING};

bool ValidWidth(uint32_t bytes)
{
    return bytes == 1 || bytes == 2 || bytes == 4;
}

// An access of width bytes from start that stays inside a space of size
// registers: one that would run past the end is refused, not wrapped.
bool ValidAccess(uint64_t start, uint32_t width, uint64_t size)
{
    // The sum is 64 bits wide: start 0xFFFFFFFE with width 4 gives 0x100000002, past kMemSpace,
    // where 32 bits would wrap to 2 and pass.
    return ValidWidth(width) && start + width <= size;
}

constexpr uint64_t kIoSpace = 0x10000, kMemSpace = 0x100000000ull;

// Bus, Dev, Func, Reg, Width of read_pci/write_pci, when the firmware takes them.
bool ValidPciAccess(const MethodCall& c)
{
    // Device and function numbers are held to the 5 and 3 bits PCI gives them; Bus may be any
    // CIM_UINT8 value. The register may be unaligned so long as the last byte accessed lies inside
    // the space.
    return c[1] <= 31 && c[2] <= 7 && ValidWidth(c[4]) && c[3] + c[4] <= kPciConfigSize;
}

uint32_t PciFunctionOf(const MethodCall& c)
{
    return PciFunction(c[0], c[1], c[2]);
}

// A byte register space reached by (bank or logical device, index); banks
// beyond banks are ones the board lacks.
struct ByteSpace {
    // Exclusive upper limit, used both for single accesses and as ValidBurst's firstLimit.
    unsigned banks;
    uint8_t (*read)(Model&, uint8_t bank, uint8_t index);
    void (*write)(Model&, uint8_t bank, uint8_t index, uint8_t value);
};

// Binding each space to its Model accessors lets one set of helpers serve them all; the lambdas
// capture nothing, as plain function pointers require.
const ByteSpace kSio{kSioDevices, [](Model& m, uint8_t d, uint8_t i) { return m.Sio(d, i); },
                     [](Model& m, uint8_t d, uint8_t i, uint8_t v) { m.SetSio(d, i, v); }};
const ByteSpace kHwm{kHwmBanks, [](Model& m, uint8_t b, uint8_t i) { return m.Hwm(b, i); },
                     [](Model& m, uint8_t b, uint8_t i, uint8_t v) { m.SetHwm(b, i, v); }};
const ByteSpace kEc{kEcBanks, [](Model& m, uint8_t b, uint8_t i) { return m.Ec(b, i); },
                    [](Model& m, uint8_t b, uint8_t i, uint8_t v) { m.SetEc(b, i, v); }};

// Each element is a bank and an index, and yields one byte: "00100011" reads indexes 0x10 and 0x11
// of bank 0 and answers four digits.
bool BurstRead(Model& m, MethodCall& c, const ByteSpace& space)
{
    std::wstring_view request = c.Text(0);
    if (!ValidBurst(request, 4, space.banks)) return false;
    Bstr answer = Bstr::WithLength(request.size() / 2);
    // A failed allocation refuses the call before any register has been read.
    if (!answer.Get()) return false;
    wchar_t* out = answer.Data();
    for (size_t i = 0; i < request.size(); i += 4, out += 2) {
        PutHexByte(out, space.read(m, HexByte(&request[i]), HexByte(&request[i + 2])));
    }
    c.Answer(0, std::move(answer));
    return true;
}

// Each element is bank, index and value: "001005" writes 0x05 to index 0x10 of bank 0. Elements
// are applied in order, so of several for one register the last is written last.
bool BurstWrite(Model& m, MethodCall& c, const ByteSpace& space)
{
    std::wstring_view request = c.Text(0);
    if (!ValidBurst(request, 6, space.banks)) return false;
    for (size_t i = 0; i < request.size(); i += 6)
        space.write(m, HexByte(&request[i]), HexByte(&request[i + 2]), HexByte(&request[i + 4]));
    return true;
}

bool ReadBanked(Model& m, MethodCall& c, const ByteSpace& space)
{
    // Only the bank needs a check; Index is a CIM_UINT8 parameter, so its cast to uint8_t loses
    // nothing.
    if (c[0] >= space.banks) return false;
    c.Answer(0, space.read(m, uint8_t(c[0]), uint8_t(c[1])));
    return true;
}

bool WriteBanked(Model& m, MethodCall& c, const ByteSpace& space)
{
    if (c[0] >= space.banks) return false;
    space.write(m, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]));
    return true;
}

// Word and double-word ports: the last ones of the space are refused.
bool ReadIo(Model& m, MethodCall& c, unsigned width)
{
    // For words 0xFFFE is the last port taken, since 0xFFFF + 2 exceeds 0x10000; for double words
    // it is 0xFFFC.
    if (!ValidAccess(c[0], width, kIoSpace)) return false;
    c.Answer(0, m.ReadIo(c[0], width));
    return true;
}

bool WriteIo(Model& m, MethodCall& c, unsigned width)
{
    if (!ValidAccess(c[0], width, kIoSpace)) return false;
    m.WriteIo(c[0], width, c[1]);
    return true;
}

// Never destroyed: class objects the library keeps until the process ends
// point into it.
const std::vector<FirmwareMethod> &kMethods = *new std::vector<FirmwareMethod>{
    {L"tova_hw_fun07", {wPort}, {bData},
     [](Model &m, MethodCall &c) { c.Answer(0, m.ReadIo(c[0], 1)); return true; }},
    {L"tova_hw_fun08", {wPort, bData}, {},
     [](Model &m, MethodCall &c) { m.WriteIo(c[0], 1, c[1]); return true; }},
    {L"tova_hw_fun09", {dwAddr, width}, {dwData},
     [](Model &m, MethodCall &c) {
         // Width is the caller's here, unlike in the port methods, so 3 is refused as well as a
         // range past the end.
         if (!ValidAccess(c[0], c[1], kMemSpace))
             return false;
         c.Answer(0, m.ReadMem(c[0], c[1]));
         return true;
     }},
    {L"tova_hw_fun10", {dwAddr, width, dwData}, {},
     [](Model &m, MethodCall &c) {
         if (!ValidAccess(c[0], c[1], kMemSpace))
             return false;
         m.WriteMem(c[0], c[1], c[2]);
         return true;
     }},
    {L"tova_hw_fun11", {bus, dev, func, reg, width}, {dwData},
     [](Model &m, MethodCall &c) {
         if (!ValidPciAccess(c))
             return false;
         c.Answer(0, m.ReadPci(PciFunctionOf(c), c[3], c[4]));
         return true;
     }},
    {L"tova_hw_fun12", {bus, dev, func, reg, width, dwData}, {},
     [](Model &m, MethodCall &c) {
         if (!ValidPciAccess(c))
             return false;
         m.WritePci(PciFunctionOf(c), c[3], c[4], c[5]);
         return true;
     }},
    {L"tova_hw_fun13", {wIndexPort, index8}, {data},
     [](Model &m, MethodCall &c) { c.Answer(0, m.Indexed(c[0], c[1])); return true; }},
    {L"tova_hw_fun14", {wIndexPort, index8, data}, {},
     [](Model &m, MethodCall &c) { m.SetIndexed(c[0], c[1], c[2]); return true; }},
    {L"tova_hw_fun15", {index32}, {dataHi, dataLo},
     [](Model &m, MethodCall &c) {
         // Read once so both halves belong to the same value: 0x0000000100000002 answers DataHi 1
         // and DataLo 2.
         uint64_t value = m.Msr(c[0]);
         c.Answer(0, uint32_t(value >> 32));
         c.Answer(1, uint32_t(value));
         return true;
     }},
    {L"tova_hw_fun16", {index32, dataHi, dataLo}, {},
     [](Model &m, MethodCall &c) { m.SetMsr(c[0], uint64_t(c[1]) << 32 | c[2]); return true; }},
    {L"tova_hw_fun17", {index32}, {eax, ebx, ecx, edx},
     [](Model &m, MethodCall &c) {
         // The output list must stay in the order Eax, Ebx, Ecx, Edx, since r selects both the
         // answer slot and the register.
         for (unsigned r = 0; r < 4; ++r)
             c.Answer(r, m.Cpuid(c[0], r));
         return true;
     }},
    {L"tova_hw_fun19", {ldn, index8}, {data},
     [](Model &m, MethodCall &c) { return ReadBanked(m, c, kSio); }},
    {L"tova_hw_fun20", {ldn, index8, data}, {},
     [](Model &m, MethodCall &c) { return WriteBanked(m, c, kSio); }},
    {L"tova_hw_fun21", {bank, index8}, {data},
     [](Model &m, MethodCall &c) { return ReadBanked(m, c, kHwm); }},
    {L"tova_hw_fun22", {bank, index8, data}, {},
     [](Model &m, MethodCall &c) { return WriteBanked(m, c, kHwm); }},
    {L"tova_hw_fun23", {bankIndexArray}, {dataArray},
     [](Model &m, MethodCall &c) { return BurstRead(m, c, kHwm); }},
    {L"tova_hw_fun24", {bankIndexDataArray}, {},
     [](Model &m, MethodCall &c) { return BurstWrite(m, c, kHwm); }},
    {L"tova_hw_fun25", {bankIndexArray}, {dataArray},
     [](Model &m, MethodCall &c) { return BurstRead(m, c, kEc); }},
    {L"tova_hw_fun26", {bankIndexDataArray}, {},
     [](Model &m, MethodCall &c) { return BurstWrite(m, c, kEc); }},
    {L"tova_hw_fun28", {index8}, {data},
     [](Model &m, MethodCall &c) { c.Answer(0, m.Ec(0, c[0])); return true; }},
    {L"tova_hw_fun29", {index8, data}, {},
     [](Model &m, MethodCall &c) { m.SetEc(0, c[0], c[1]); return true; }},
    {L"tova_hw_fun42", {wPort}, {wData},
     [](Model &m, MethodCall &c) { return ReadIo(m, c, 2); }},
    {L"tova_hw_fun43", {wPort, wData}, {},
     [](Model &m, MethodCall &c) { return WriteIo(m, c, 2); }},
    {L"tova_hw_fun44", {wPort}, {dwData},
     [](Model &m, MethodCall &c) { return ReadIo(m, c, 4); }},
    {L"tova_hw_fun45", {wPort, dwData}, {},
     [](Model &m, MethodCall &c) { return WriteIo(m, c, 4); }},
    {L"tova_hw_fun46", {ldnIndexArray}, {dataArray},
     [](Model &m, MethodCall &c) { return BurstRead(m, c, kSio); }},
    {L"tova_hw_fun47", {ldnIndexDataArray}, {},
     [](Model &m, MethodCall &c) { return BurstWrite(m, c, kSio); }},
};

}  // namespace

// Matches without regard to case and returns null for an unknown name. The result stays valid for
// the life of the process.
const FirmwareMethod* FindMethod(std::wstring_view name)
{
    using Index = std::map<std::wstring_view, const FirmwareMethod*, NoCaseLess>;
    // Built once, on the first call, and never destroyed, like the table its keys and pointers
    // refer to.
    static const Index& byName = *[] {
        auto* index = new Index;
        // A name already present is skipped, so of two entries equal but for case the first would
        // be found.
        for (const FirmwareMethod& method : kMethods) index->emplace(method.name, &method);
        return index;
    }();
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

}  // namespace velmsim

namespace velmsim {

// True if the name is an input or output of at least one method; it does not tell which, so it
// cannot validate a name for a particular method.
bool IsParameterName(std::wstring_view name)
{
    for (const FirmwareMethod& method : kMethods)
        for (const std::vector<Param>* params : {&method.in, &method.out})
            for (const Param& param : *params)
                if (SameName(param.name, name)) return true;
    return false;
}

}  // namespace velmsim
