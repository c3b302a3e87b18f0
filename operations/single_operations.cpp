// The single-register operations: one table row each, one call sequence.
#include "operations/operation_tables.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"
#include "wmi/manager.h"

#include <array>
#include <cstdio>

namespace {

constexpr auto u8 = ParamClass::u8;
constexpr auto u16 = ParamClass::u16;
constexpr auto u32 = ParamClass::u32;

#define VELM_LINES(tag, success, failure) \
    L"[VELMWMIManager] [" tag L"] " success, L"[VELMWMIManager] [" tag L"]" failure

constexpr SingleOperation kReadIO_BYTE{L"tova_hw_fun07", {{L"wPort", u16}}, {{L"bData", 1}},
                                       VELM_LINES(L"ReadIO_BYTE", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteIO_BYTE{L"tova_hw_fun08", {{L"wPort", u16}, {L"bData", u8}}, {},
                                        VELM_LINES(L"WriteIO_BYTE", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadIO_WORD{L"tova_hw_fun42", {{L"wPort", u16}}, {{L"wData", 2}},
                                       VELM_LINES(L"ReadIO_WORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteIO_WORD{L"tova_hw_fun43", {{L"wPort", u16}, {L"wData", u16}}, {},
                                        VELM_LINES(L"WriteIO_WORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadIO_DWORD{L"tova_hw_fun44", {{L"wPort", u16}}, {{L"dwData", 4}},
                                        VELM_LINES(L"ReadIO_DWORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteIO_DWORD{L"tova_hw_fun45", {{L"wPort", u16}, {L"dwData", u32}}, {},
                                         VELM_LINES(L"WriteIO_DWORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadIndexIO{L"tova_hw_fun13", {{L"wIndexPort", u16}, {L"Index", u8}}, {{L"Data", 1}},
                                       VELM_LINES(L"ReadIndexIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteIndexIO{L"tova_hw_fun14", {{L"wIndexPort", u16}, {L"Index", u8}, {L"Data", u8}}, {},
                                        VELM_LINES(L"WriteIndexIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadMem{L"tova_hw_fun09", {{L"dwAddr", u32}, {L"Width", u8}}, {{L"dwData", 4}},
                                   VELM_LINES(L"ReadMem", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteMem{L"tova_hw_fun10", {{L"dwAddr", u32}, {L"Width", u8}, {L"dwData", u32}}, {},
                                    VELM_LINES(L"WriteMem", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadPCI{L"tova_hw_fun11",
                                   {{L"Bus", u8}, {L"Dev", u8}, {L"Func", u8}, {L"Reg", u16}, {L"Width", u8}},
                                   {{L"dwData", 4}},
                                   VELM_LINES(L"ReadPCI", L"ExecMethod Successful.", L" ExecMethod failed.")};
// The missing blank in the failure line is the firmware tools' established text.
constexpr SingleOperation kWritePCI{
    L"tova_hw_fun12",
    {{L"Bus", u8}, {L"Dev", u8}, {L"Func", u8}, {L"Reg", u16}, {L"Width", u8}, {L"dwData", u32}},
    {},
    VELM_LINES(L"WritePCI", L"ExecMethod Successful.", L"ExecMethod failed.")};
constexpr SingleOperation kReadMSR{L"tova_hw_fun15", {{L"Index", u32}}, {{L"DataHi", 4}, {L"DataLo", 4}},
                                   VELM_LINES(L"ReadMSR", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteMSR{L"tova_hw_fun16", {{L"Index", u32}, {L"DataHi", u32}, {L"DataLo", u32}}, {},
                                    VELM_LINES(L"WriteMSR", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadCPUID{L"tova_hw_fun17", {{L"Index", u32}},
                                     {{L"Eax", 4}, {L"Ebx", 4}, {L"Ecx", 4}, {L"Edx", 4}},
                                     VELM_LINES(L"ReadCPUID", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadSIO{L"tova_hw_fun19", {{L"LDN", u8}, {L"Index", u8}}, {{L"Data", 1}},
                                   VELM_LINES(L"ReadSIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteSIO{L"tova_hw_fun20", {{L"LDN", u8}, {L"Index", u8}, {L"Data", u8}}, {},
                                    VELM_LINES(L"WriteSIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
constexpr SingleOperation kReadHwm{L"tova_hw_fun21", {{L"Bank", u8}, {L"Index", u8}}, {{L"Data", 1}},
                                   VELM_LINES(L"read_hwm", L"ExecMethod successfully.", L" ExecMethod failed.")};
constexpr SingleOperation kWriteHwm{L"tova_hw_fun22", {{L"Bank", u8}, {L"Index", u8}, {L"Data", u8}}, {},
                                    VELM_LINES(L"write_hwm", L"ExecMethod successfully.", L" ExecMethod failed.")};
constexpr SingleOperation kReadEC{L"tova_hw_fun28", {{L"Index", u8}}, {{L"Data", 1}},
                                  VELM_LINES(L"ReadEC", L"ExecMethod read_ec Successful.",
                                             L" ExecMethod read_ec failed.")};
constexpr SingleOperation kWriteEC{L"tova_hw_fun29", {{L"Index", u8}, {L"Data", u8}}, {},
                                   VELM_LINES(L"WriteEC", L"ExecMethod Successful.", L" ExecMethod failed.")};

#undef VELM_LINES

// Room for the longest text, "4294967295", and its terminator.
constexpr size_t kTextBuffer = 12;
using ValueText = std::array<wchar_t, kTextBuffer>;

CIMTYPE CimType(ParamClass kind)
{
    switch (kind) {
    case ParamClass::u8: return CIM_UINT8;
    case ParamClass::u16: return CIM_UINT16;
    default: return CIM_UINT32;
    }
}

// Unsigned decimal of the bits the class keeps.
void FormatValue(ParamClass kind, uint32_t value, ValueText& text)
{
    switch (kind) {
    case ParamClass::u8: swprintf_s(text.data(), text.size(), L"%u", value & 0xFFu); break;
    case ParamClass::u16: swprintf_s(text.data(), text.size(), L"%u", value & 0xFFFFu); break;
    case ParamClass::u32: swprintf_s(text.data(), text.size(), L"%lu", static_cast<unsigned long>(value)); break;
    }
}

// The integer value of an out-parameter; false for any non-integer type, so
// that nothing which was not read is passed off as a value.
bool IntegerValue(const VARIANT& value, uint64_t& integer)
{
    switch (V_VT(&value)) {
    case VT_I1: integer = static_cast<int64_t>(V_I1(&value)); return true;
    case VT_UI1: integer = V_UI1(&value); return true;
    case VT_I2: integer = static_cast<int64_t>(V_I2(&value)); return true;
    case VT_UI2: integer = V_UI2(&value); return true;
    case VT_I4: integer = static_cast<int64_t>(V_I4(&value)); return true;
    case VT_UI4: integer = V_UI4(&value); return true;
    case VT_INT: integer = static_cast<int64_t>(V_INT(&value)); return true;
    case VT_UINT: integer = V_UINT(&value); return true;
    case VT_I8: integer = static_cast<uint64_t>(V_I8(&value)); return true;
    case VT_UI8: integer = V_UI8(&value); return true;
    default: return false;
    }
}

void Store(void* output, uint8_t bytes, uint64_t value)
{
    switch (bytes) {
    case 1: *static_cast<uint8_t*>(output) = static_cast<uint8_t>(value); break;
    case 2: *static_cast<uint16_t*>(output) = static_cast<uint16_t>(value); break;
    default: *static_cast<uint32_t*>(output) = static_cast<uint32_t>(value); break;
    }
}

// Gets every out-parameter in order; true only when each came back.
bool TakeOutputs(const SingleOperation& operation, IWbemClassObject* outParams,
                 std::initializer_list<void*> outputs)
{
    if (!outParams) return false;
    bool allRead = true;
    auto output = outputs.begin();
    for (const OutParam& out : operation.out) {
        if (!out.name || output == outputs.end()) break;
        VariantHolder value;
        uint64_t integer = 0;
        if (outParams->Get(out.name, 0, value.Get(), nullptr, nullptr) == S_OK && IntegerValue(*value, integer))
            Store(*output, out.bytes, integer);
        else
            allRead = false;
        ++output;
    }
    return allRead;
}

}  // namespace

bool VELMWMIManager::Execute(const SingleOperation& operation, std::initializer_list<uint32_t> inputs,
                             std::initializer_list<void*> outputs)
{
    BstrHolder method(operation.method);

    std::array<ValueText, kMaxInParams> texts;
    size_t count = 0;
    for (uint32_t input : inputs) {
        FormatValue(operation.in[count].kind, input, texts[count]);
        ++count;
    }

    Core::ComPtr<IWbemClassObject> inSignature;
    if (FAILED(hwClass->GetMethod(method.Get(), 0, inSignature.Put(), nullptr))) return false;
    Core::ComPtr<IWbemClassObject> inParams;
    if (FAILED(inSignature->SpawnInstance(0, inParams.Put()))) return false;

    std::array<VariantHolder, kMaxInParams> values;
    for (size_t i = 0; i < count; ++i) values[i].SetText(texts[i].data());
    bool allPut = true;  // every Put is made, as the firmware tools do
    for (size_t i = 0; i < count; ++i) {
        const InParam& in = operation.in[i];
        if (FAILED(inParams->Put(in.name, 0, values[i].Get(), CimType(in.kind)))) allPut = false;
    }
    if (!allPut) return false;

    const bool read = outputs.size() > 0;
    Core::ComPtr<IWbemClassObject> outParams;
    if (FAILED(services->ExecMethod(objectPath, method.Get(), 0, nullptr, inParams.Get(),
                                    read ? outParams.Put() : nullptr, nullptr))) {
        Log(operation.failureLine);
        return false;
    }
    Log(operation.successLine);
    return !read || TakeOutputs(operation, outParams.Get(), outputs);
}

bool VELMWMIManager::ReadIO_BYTE(uint16_t wPort, uint8_t* bData) { return Execute(kReadIO_BYTE, {wPort}, {bData}); }
bool VELMWMIManager::WriteIO_BYTE(uint16_t wPort, uint8_t bData) { return Execute(kWriteIO_BYTE, {wPort, bData}, {}); }
bool VELMWMIManager::ReadIO_WORD(uint16_t wPort, uint16_t* wData) { return Execute(kReadIO_WORD, {wPort}, {wData}); }
bool VELMWMIManager::WriteIO_WORD(uint16_t wPort, uint16_t wData) { return Execute(kWriteIO_WORD, {wPort, wData}, {}); }
bool VELMWMIManager::ReadIO_DWORD(uint16_t wPort, uint32_t* dwData)
{
    return Execute(kReadIO_DWORD, {wPort}, {dwData});
}
bool VELMWMIManager::WriteIO_DWORD(uint16_t wPort, uint32_t dwData)
{
    return Execute(kWriteIO_DWORD, {wPort, dwData}, {});
}
bool VELMWMIManager::ReadIndexIO(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return Execute(kReadIndexIO, {wIndexPort, Index}, {Data});
}
bool VELMWMIManager::WriteIndexIO(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return Execute(kWriteIndexIO, {wIndexPort, Index, Data}, {});
}
bool VELMWMIManager::ReadMem(uint32_t dwAddr, uint8_t Width, uint32_t* dwData)
{
    return Execute(kReadMem, {dwAddr, Width}, {dwData});
}
bool VELMWMIManager::WriteMem(uint32_t dwAddr, uint8_t Width, uint32_t dwData)
{
    return Execute(kWriteMem, {dwAddr, Width, dwData}, {});
}
bool VELMWMIManager::ReadPCI(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t* dwData)
{
    return Execute(kReadPCI, {Bus, Dev, Func, Reg, Width}, {dwData});
}
bool VELMWMIManager::WritePCI(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t dwData)
{
    return Execute(kWritePCI, {Bus, Dev, Func, Reg, Width, dwData}, {});
}
bool VELMWMIManager::ReadMSR(uint32_t Index, uint32_t* DataHi, uint32_t* DataLo)
{
    return Execute(kReadMSR, {Index}, {DataHi, DataLo});
}
bool VELMWMIManager::WriteMSR(uint32_t Index, uint32_t DataHi, uint32_t DataLo)
{
    return Execute(kWriteMSR, {Index, DataHi, DataLo}, {});
}
bool VELMWMIManager::ReadCPUID(uint32_t Index, uint32_t* Eax, uint32_t* Ebx, uint32_t* Ecx, uint32_t* Edx)
{
    return Execute(kReadCPUID, {Index}, {Eax, Ebx, Ecx, Edx});
}
bool VELMWMIManager::ReadSIO(uint8_t LDN, uint8_t Index, uint8_t* Data) { return Execute(kReadSIO, {LDN, Index}, {Data}); }
bool VELMWMIManager::WriteSIO(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return Execute(kWriteSIO, {LDN, Index, Data}, {});
}
bool VELMWMIManager::read_hwm(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return Execute(kReadHwm, {Bank, Index}, {Data});
}
bool VELMWMIManager::write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return Execute(kWriteHwm, {Bank, Index, Data}, {});
}
bool VELMWMIManager::ReadEC(uint8_t Index, uint8_t* Data) { return Execute(kReadEC, {Index}, {Data}); }
bool VELMWMIManager::WriteEC(uint8_t Index, uint8_t Data) { return Execute(kWriteEC, {Index, Data}, {}); }
