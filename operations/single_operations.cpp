// The single-register operations: one table row each, one call sequence.
#include "operations/decimal_text.h"
#include "operations/manager.h"
#include "operations/method_call.h"
#include "operations/operation_tables.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"

#include <array>
#include <span>

namespace {

constexpr auto u8 = ParamClass::u8;
constexpr auto u16 = ParamClass::u16;
constexpr auto u32 = ParamClass::u32;

// One row an operation, as the firmware names its method and parameters.
// clang-format off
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

// clang-format on
#undef VELM_LINES

CIMTYPE CimType(ParamClass kind)
{
    switch (kind) {
    case ParamClass::u8:
        return CIM_UINT8;
    case ParamClass::u16:
        return CIM_UINT16;
    default:
        return CIM_UINT32;
    }
}

// The bits of a value the class keeps.
uint32_t Kept(ParamClass kind, uint32_t value)
{
    switch (kind) {
    case ParamClass::u8:
        return value & 0xFFu;
    case ParamClass::u16:
        return value & 0xFFFFu;
    default:
        return value;
    }
}

// The integer value of an out-parameter; false for any non-integer type, so
// that nothing which was not read is passed off as a value.
bool IntegerValue(const VARIANT& value, uint64_t& integer)
{
    switch (V_VT(&value)) {
    case VT_I1:
        integer = static_cast<int64_t>(V_I1(&value));
        return true;
    case VT_UI1:
        integer = V_UI1(&value);
        return true;
    case VT_I2:
        integer = static_cast<int64_t>(V_I2(&value));
        return true;
    case VT_UI2:
        integer = V_UI2(&value);
        return true;
    case VT_I4:
        integer = static_cast<int64_t>(V_I4(&value));
        return true;
    case VT_UI4:
        integer = V_UI4(&value);
        return true;
    case VT_INT:
        integer = static_cast<int64_t>(V_INT(&value));
        return true;
    case VT_UINT:
        integer = V_UINT(&value);
        return true;
    case VT_I8:
        integer = static_cast<uint64_t>(V_I8(&value));
        return true;
    case VT_UI8:
        integer = V_UI8(&value);
        return true;
    default:
        return false;
    }
}

void Store(void* output, uint8_t bytes, uint64_t value)
{
    switch (bytes) {
    case 1:
        *static_cast<uint8_t*>(output) = static_cast<uint8_t>(value);
        break;
    case 2:
        *static_cast<uint16_t*>(output) = static_cast<uint16_t>(value);
        break;
    default:
        *static_cast<uint32_t*>(output) = static_cast<uint32_t>(value);
        break;
    }
}

// Gets every out-parameter in order through one VARIANT; true only when
// each came back.
bool TakeOutputs(const SingleOperation& operation, IWbemClassObject* outParams, std::span<void* const> outputs)
{
    if (!outParams) return Fail(VELM_WMI_STATUS_BAD_OUTPUT);
    bool allRead = true;
    VariantHolder value;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const OutParam& out = operation.out[i];
        uint64_t integer = 0;
        const HRESULT got = outParams->Get(out.name, 0, value.Out(), nullptr, nullptr);
        if (got == S_OK && IntegerValue(*value, integer))
            Store(outputs[i], out.bytes, integer);
        else
            allRead = Fail(VELM_WMI_STATUS_BAD_OUTPUT, got);
    }
    return allRead;
}

// The one call sequence of every row: In in-parameters, as many VARIANTs,
// and for a read its outputs.
template <size_t In>
bool Run(const WMIConnection& connection, const SingleOperation& operation, const uint32_t (&inputs)[In],
         std::span<void* const> outputs)
{
    MethodCall call(connection, operation.method);
    std::array<DecimalText, In> texts;
    for (size_t i = 0; i < In; ++i) texts[i].Format(Kept(operation.in[i].kind, inputs[i]));
    if (!call.Open()) return false;

    std::array<VariantHolder, In> values;
    for (size_t i = 0; i < In; ++i) values[i].SetText(BstrHolder(texts[i].View()));
    bool allPut = true;  // every Put is made, as the firmware tools do
    for (size_t i = 0; i < In; ++i) allPut &= call.Put(operation.in[i].name, values[i], CimType(operation.in[i].kind));
    if (!allPut) return false;

    const bool read = !outputs.empty();
    Core::ComPtr<IWbemClassObject> outParams;
    if (!Checked(SUCCEEDED(call.Execute(read ? outParams.Put() : nullptr)), operation.failureLine)) return false;
    Log(operation.successLine);
    return !read || TakeOutputs(operation, outParams.Get(), outputs);
}

template <size_t In, size_t Out>
bool Read(const WMIConnection& connection, const SingleOperation& operation, const uint32_t (&inputs)[In],
          void* const (&outputs)[Out])
{
    return Run(connection, operation, inputs, outputs);
}

template <size_t In>
bool Write(const WMIConnection& connection, const SingleOperation& operation, const uint32_t (&inputs)[In])
{
    return Run(connection, operation, inputs, {});
}

}  // namespace

bool VELMWMIManager::ReadIO_BYTE(uint16_t wPort, uint8_t* bData)
{
    return Read(connection, kReadIO_BYTE, {wPort}, {bData});
}
bool VELMWMIManager::WriteIO_BYTE(uint16_t wPort, uint8_t bData)
{
    return Write(connection, kWriteIO_BYTE, {wPort, bData});
}
bool VELMWMIManager::ReadIO_WORD(uint16_t wPort, uint16_t* wData)
{
    return Read(connection, kReadIO_WORD, {wPort}, {wData});
}
bool VELMWMIManager::WriteIO_WORD(uint16_t wPort, uint16_t wData)
{
    return Write(connection, kWriteIO_WORD, {wPort, wData});
}
bool VELMWMIManager::ReadIO_DWORD(uint16_t wPort, uint32_t* dwData)
{
    return Read(connection, kReadIO_DWORD, {wPort}, {dwData});
}
bool VELMWMIManager::WriteIO_DWORD(uint16_t wPort, uint32_t dwData)
{
    return Write(connection, kWriteIO_DWORD, {wPort, dwData});
}
bool VELMWMIManager::ReadIndexIO(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return Read(connection, kReadIndexIO, {wIndexPort, Index}, {Data});
}
bool VELMWMIManager::WriteIndexIO(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return Write(connection, kWriteIndexIO, {wIndexPort, Index, Data});
}
bool VELMWMIManager::ReadMem(uint32_t dwAddr, uint8_t Width, uint32_t* dwData)
{
    return Read(connection, kReadMem, {dwAddr, Width}, {dwData});
}
bool VELMWMIManager::WriteMem(uint32_t dwAddr, uint8_t Width, uint32_t dwData)
{
    return Write(connection, kWriteMem, {dwAddr, Width, dwData});
}
bool VELMWMIManager::ReadPCI(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t* dwData)
{
    return Read(connection, kReadPCI, {Bus, Dev, Func, Reg, Width}, {dwData});
}
bool VELMWMIManager::WritePCI(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width, uint32_t dwData)
{
    return Write(connection, kWritePCI, {Bus, Dev, Func, Reg, Width, dwData});
}
bool VELMWMIManager::ReadMSR(uint32_t Index, uint32_t* DataHi, uint32_t* DataLo)
{
    return Read(connection, kReadMSR, {Index}, {DataHi, DataLo});
}
bool VELMWMIManager::WriteMSR(uint32_t Index, uint32_t DataHi, uint32_t DataLo)
{
    return Write(connection, kWriteMSR, {Index, DataHi, DataLo});
}
bool VELMWMIManager::ReadCPUID(uint32_t Index, uint32_t* Eax, uint32_t* Ebx, uint32_t* Ecx, uint32_t* Edx)
{
    return Read(connection, kReadCPUID, {Index}, {Eax, Ebx, Ecx, Edx});
}
bool VELMWMIManager::ReadSIO(uint8_t LDN, uint8_t Index, uint8_t* Data)
{
    return Read(connection, kReadSIO, {LDN, Index}, {Data});
}
bool VELMWMIManager::WriteSIO(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return Write(connection, kWriteSIO, {LDN, Index, Data});
}
bool VELMWMIManager::read_hwm(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return Read(connection, kReadHwm, {Bank, Index}, {Data});
}
bool VELMWMIManager::write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return Write(connection, kWriteHwm, {Bank, Index, Data});
}
bool VELMWMIManager::ReadEC(uint8_t Index, uint8_t* Data)
{
    return Read(connection, kReadEC, {Index}, {Data});
}
bool VELMWMIManager::WriteEC(uint8_t Index, uint8_t Data)
{
    return Write(connection, kWriteEC, {Index, Data});
}
