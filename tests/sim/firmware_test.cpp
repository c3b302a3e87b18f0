// velmsim.dll through real ole32, the way VELM_WMI.dll talks to it: what the
// firmware holds, what real WMI would accept and refuse, the faults it
// injects, its records and its COM objects.
#include "support/sim_records.h"
#include "velmsim.h"
#include "wbem/com_resources.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <wbemidl.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using velmsim::Bstr;
using velmsim::ComRef;
using velmsim::Variant;

namespace {

// WMI's status codes are an unsigned enum; HRESULTs are signed.
constexpr HRESULT Wbem(WBEMSTATUS status)
{
    return HRESULT(status);
}

std::string HexText(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

std::wstring WideHex(unsigned long long value)
{
    const std::string text = HexText(value);
    return std::wstring(text.begin(), text.end());
}

std::wstring Decimal(unsigned long long value)
{
    return std::to_wstring(value);
}

std::wstring WideInstancePath()
{
    wchar_t path[512];
    VelmSim_InstancePath(path, 512);
    return path;
}

struct Arg {
    const wchar_t* name;
    CIMTYPE type;
    std::wstring text;
};

// A connection as the library holds it: services and the class definition.
struct Connection {
    ComRef<IWbemServices> services;
    ComRef<IWbemClassObject> hwClass;
};

// Every step of connecting and of one firmware call, in the library's order.
enum class Step {
    CreateLocator,
    ConnectServer,
    QueryClientSecurity,
    SetBlanket,
    CreateInstanceEnum,
    Next,
    GetInstanceName,
    GetObject,
    GetMethod,
    SpawnInstance,
    Put,
    ExecMethod,
    GetOut,
    Done
};
const char* const kStepNames[] = {"CreateLocator",
                                  "ConnectServer",
                                  "QueryClientSecurity",
                                  "SetBlanket",
                                  "CreateInstanceEnum",
                                  "Next",
                                  "GetInstanceName",
                                  "GetObject",
                                  "GetMethod",
                                  "SpawnInstance",
                                  "Put",
                                  "ExecMethod",
                                  "GetOut",
                                  "Done"};

struct Outcome {
    Step step = Step::Done;  // the first step that failed or came back empty
    HRESULT hr = S_OK;
    VARTYPE outType = VT_EMPTY;  // of the out-parameter, when all steps passed
    std::string Describe() const
    {
        return std::string(kStepNames[int(step)]) + " " + HexText(ULONG(hr)) + " vt " + std::to_string(outType);
    }
};

Outcome Connect(Connection& c)
{
    ComRef<IWbemLocator> locator;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(locator.Put()));
    if (FAILED(hr) || !locator) return {Step::CreateLocator, hr};
    Bstr ns(L"root\\WMI");
    hr = locator->ConnectServer(ns.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, c.services.Put());
    if (FAILED(hr) || !c.services) return {Step::ConnectServer, hr};
    ComRef<IClientSecurity> security;
    hr = c.services->QueryInterface(IID_IClientSecurity, reinterpret_cast<void**>(security.Put()));
    if (FAILED(hr)) return {Step::QueryClientSecurity, hr};
    hr = CoSetProxyBlanket(c.services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) return {Step::SetBlanket, hr};
    ComRef<IEnumWbemClassObject> instances;
    Bstr className(L"VELMHW");
    hr = c.services->CreateInstanceEnum(className.Get(), WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, instances.Put());
    if (FAILED(hr) || !instances) return {Step::CreateInstanceEnum, hr};
    ComRef<IWbemClassObject> instance;
    ULONG returned = 0;
    hr = instances->Next(WBEM_INFINITE, 1, instance.Put(), &returned);
    if (hr != S_OK || !instance || returned != 1) return {Step::Next, hr};
    Variant name;
    hr = instance->Get(L"InstanceName", 0, &name, nullptr, nullptr);
    if (FAILED(hr) || name->vt != VT_BSTR) return {Step::GetInstanceName, hr};
    hr = c.services->GetObject(className.Get(), 0, nullptr, c.hwClass.Put(), nullptr);
    if (FAILED(hr) || !c.hwClass) return {Step::GetObject, hr};
    return {};
}

struct Call {
    const wchar_t* method;
    std::vector<Arg> args;
};

// One firmware call; out receives the out-parameters when asked for.
Outcome Exec(Connection& c, const Call& call, ComRef<IWbemClassObject>* out = nullptr,
             const std::wstring& path = WideInstancePath())
{
    ComRef<IWbemClassObject> signature;
    HRESULT hr = c.hwClass->GetMethod(call.method, 0, signature.Put(), nullptr);
    if (FAILED(hr) || !signature) return {Step::GetMethod, hr};
    ComRef<IWbemClassObject> in;
    hr = signature->SpawnInstance(0, in.Put());
    if (FAILED(hr) || !in) return {Step::SpawnInstance, hr};
    for (const Arg& arg : call.args) {
        Variant value;
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(arg.text).release();
        hr = in->Put(arg.name, 0, &value, arg.type);
        if (FAILED(hr)) return {Step::Put, hr};
    }
    Bstr objectPath(path), method(call.method);
    ComRef<IWbemClassObject> result;
    hr = c.services->ExecMethod(objectPath.Get(), method.Get(), 0, nullptr, in.Get(), out ? result.Put() : nullptr,
                                nullptr);
    if (FAILED(hr)) return {Step::ExecMethod, hr};
    if (out) {
        if (!result) return {Step::ExecMethod, hr};
        *out = std::move(result);
    }
    return {};
}

// An out-parameter as text: numbers in hex, strings as they are.
std::wstring OutValue(IWbemClassObject* out, const wchar_t* name)
{
    Variant value;
    if (FAILED(out->Get(name, 0, &value, nullptr, nullptr))) return L"<missing>";
    switch (value->vt) {
    case VT_UI1:
        return WideHex(value->bVal);
    case VT_I4:
        return WideHex(ULONG(value->lVal));
    case VT_BSTR:
        return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
    default:
        return L"<vt " + Decimal(value->vt) + L">";
    }
}

std::wstring Read(Connection& c, const Call& call, const wchar_t* outName)
{
    ComRef<IWbemClassObject> out;
    const Outcome o = Exec(c, call, &out);
    if (o.step != Step::Done) {
        const std::string failure = o.Describe();
        return L"<" + std::wstring(failure.begin(), failure.end()) + L">";
    }
    return OutValue(out.Get(), outName);
}

const CIMTYPE U8 = CIM_UINT8, U16 = CIM_UINT16, U32 = CIM_UINT32, S = CIM_STRING;

// The process's COM, as a host of the library sets it up.
class ComApartment : public testing::Environment {
public:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                             nullptr, EOAC_NONE, nullptr);
    }
    void TearDown() override { CoUninitialize(); }
};
testing::Environment* const kComApartment = testing::AddGlobalTestEnvironment(new ComApartment);

// Every test starts from the initial board with a connection of its own.
class Firmware : public testing::Test {
protected:
    void SetUp() override
    {
        VelmSim_Reset();
        const Outcome o = Connect(c);
        ASSERT_EQ(o.step, Step::Done) << "the connection sequence: " << o.Describe();
    }

    Connection c;
};

TEST_F(Firmware, AnswersWithTheInitialBoard)
{
    struct Case {
        const char* what;
        Call call;
        const wchar_t* outName;
        std::wstring expected;
    };
    const Case cases[] = {
        {"POST code port 0x80", {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x80)}}}, L"bData", L"0xA0"},
        {"unpopulated port", {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x1234)}}}, L"bData", L"0xFF"},
        {"memory pattern",
         {L"tova_hw_fun09", {{L"dwAddr", U32, Decimal(0x1000)}, {L"Width", U8, L"4"}}},
         L"dwData",
         L"0x13121110"},
        {"host bridge vendor/device",
         {L"tova_hw_fun11",
          {{L"Bus", U8, L"0"}, {L"Dev", U8, L"0"}, {L"Func", U8, L"0"}, {L"Reg", U16, L"0"}, {L"Width", U8, L"4"}}},
         L"dwData",
         L"0x1001EAF"},
        {"LPC class code",
         {L"tova_hw_fun11",
          {{L"Bus", U8, L"0"},
           {L"Dev", U8, Decimal(0x1F)},
           {L"Func", U8, L"0"},
           {L"Reg", U16, Decimal(8)},
           {L"Width", U8, L"4"}}},
         L"dwData",
         L"0x6010001"},
        {"absent PCI function",
         {L"tova_hw_fun11",
          {{L"Bus", U8, L"0"}, {L"Dev", U8, L"5"}, {L"Func", U8, L"0"}, {L"Reg", U16, L"0"}, {L"Width", U8, L"4"}}},
         L"dwData",
         L"0xFFFFFFFF"},
        {"APIC base MSR", {L"tova_hw_fun15", {{L"Index", U32, Decimal(0x1B)}}}, L"DataLo", L"0xFEE00900"},
        {"CPUID vendor EBX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Ebx", L"0x6D6C6556"},
        {"CPUID vendor EDX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Edx", L"0x436D6953"},
        {"CPUID vendor ECX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Ecx", L"0x21215550"},
        {"unknown CPUID leaf", {L"tova_hw_fun17", {{L"Index", U32, Decimal(0x40000000)}}}, L"Eax", L"0x0"},
        {"Super I/O chip ID high",
         {L"tova_hw_fun19", {{L"LDN", U8, L"0"}, {L"Index", U8, Decimal(0x20)}}},
         L"Data",
         L"0x56"},
        {"chip ID through index port 0x2E",
         {L"tova_hw_fun13", {{L"wIndexPort", U16, Decimal(0x2E)}, {L"Index", U8, Decimal(0x21)}}},
         L"Data",
         L"0x31"},
        {"HWM base address",
         {L"tova_hw_fun19", {{L"LDN", U8, Decimal(0x0B)}, {L"Index", U8, Decimal(0x61)}}},
         L"Data",
         L"0x90"},
        {"CMOS century",
         {L"tova_hw_fun13", {{L"wIndexPort", U16, Decimal(0x70)}, {L"Index", U8, Decimal(0x32)}}},
         L"Data",
         L"0x20"},
        {"HWM temperature 0x20",
         {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, Decimal(0x20)}}},
         L"Data",
         L"0x26"},
        {"HWM pattern bank 3",
         {L"tova_hw_fun21", {{L"Bank", U8, L"3"}, {L"Index", U8, Decimal(0x05)}}},
         L"Data",
         L"0x35"},
        {"EC CPU temperature", {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x50)}}}, L"Data", L"0x30"},
        {"EC burst", {L"tova_hw_fun25", {{L"BankIndexArray", S, L"00500060"}}}, L"DataArray", L"3023"},
    };
    for (const Case& k : cases) EXPECT_EQ(Read(c, k.call, k.outName), k.expected) << k.what;
}

TEST_F(Firmware, ReadsBackWhatWasWritten)
{
    struct Case {
        const char* what;
        Call write;
        Call read;
        const wchar_t* outName;
        std::wstring expected;
    };
    auto pci = [](const wchar_t* method, unsigned dev, unsigned reg, unsigned width, std::vector<Arg> more = {}) {
        Call call{method,
                  {{L"Bus", U8, L"0"},
                   {L"Dev", U8, Decimal(dev)},
                   {L"Func", U8, L"0"},
                   {L"Reg", U16, Decimal(reg)},
                   {L"Width", U8, Decimal(width)}}};
        call.args.insert(call.args.end(), more.begin(), more.end());
        return call;
    };
    const Call msrWrite = {L"tova_hw_fun16",
                           {{L"Index", U32, Decimal(0xC0010000)},
                            {L"DataHi", U32, Decimal(0x89ABCDEF)},
                            {L"DataLo", U32, Decimal(0x01234567)}}};
    const Call ioWordWrite = {L"tova_hw_fun43", {{L"wPort", U16, Decimal(0x310)}, {L"wData", U16, Decimal(0xBEEF)}}};
    const Case cases[] = {
        {"io byte",
         {L"tova_hw_fun08", {{L"wPort", U16, Decimal(0x300)}, {L"bData", U8, Decimal(0x5A)}}},
         {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x300)}}},
         L"bData",
         L"0x5A"},
        {"io word", ioWordWrite, {L"tova_hw_fun42", {{L"wPort", U16, Decimal(0x310)}}}, L"wData", L"0xBEEF"},
        {"io word is little-endian",
         ioWordWrite,
         {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x311)}}},
         L"bData",
         L"0xBE"},
        {"io dword",
         {L"tova_hw_fun45", {{L"wPort", U16, Decimal(0x320)}, {L"dwData", U32, Decimal(0xDEADBEEF)}}},
         {L"tova_hw_fun44", {{L"wPort", U16, Decimal(0x320)}}},
         L"dwData",
         L"0xDEADBEEF"},
        {"memory",
         {L"tova_hw_fun10",
          {{L"dwAddr", U32, Decimal(0x100000)}, {L"Width", U8, L"4"}, {L"dwData", U32, Decimal(0x12345678)}}},
         {L"tova_hw_fun09", {{L"dwAddr", U32, Decimal(0x100001)}, {L"Width", U8, L"2"}}},
         L"dwData",
         L"0x3456"},
        {"pci", pci(L"tova_hw_fun12", 0x1F, 0x40, 4, {{L"dwData", U32, Decimal(0xCAFEF00D)}}),
         pci(L"tova_hw_fun11", 0x1F, 0x40, 4), L"dwData", L"0xCAFEF00D"},
        {"pci extended space", pci(L"tova_hw_fun12", 0, 0xFFE, 2, {{L"dwData", U32, Decimal(0xA55A)}}),
         pci(L"tova_hw_fun11", 0, 0xFFF, 1), L"dwData", L"0xA5"},
        {"index io",
         {L"tova_hw_fun14",
          {{L"wIndexPort", U16, Decimal(0x70)}, {L"Index", U8, Decimal(0x40)}, {L"Data", U8, Decimal(0x77)}}},
         {L"tova_hw_fun13", {{L"wIndexPort", U16, Decimal(0x70)}, {L"Index", U8, Decimal(0x40)}}},
         L"Data",
         L"0x77"},
        {"msr high", msrWrite, {L"tova_hw_fun15", {{L"Index", U32, Decimal(0xC0010000)}}}, L"DataHi", L"0x89ABCDEF"},
        {"msr low", msrWrite, {L"tova_hw_fun15", {{L"Index", U32, Decimal(0xC0010000)}}}, L"DataLo", L"0x1234567"},
        {"sio",
         {L"tova_hw_fun20", {{L"LDN", U8, Decimal(0x0B)}, {L"Index", U8, Decimal(0x60)}, {L"Data", U8, Decimal(0x0A)}}},
         {L"tova_hw_fun19", {{L"LDN", U8, Decimal(0x0B)}, {L"Index", U8, Decimal(0x60)}}},
         L"Data",
         L"0xA"},
        {"hwm",
         {L"tova_hw_fun22", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}, {L"Data", U8, Decimal(0x99)}}},
         {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}}},
         L"Data",
         L"0x99"},
        {"ec",
         {L"tova_hw_fun29", {{L"Index", U8, Decimal(0x70)}, {L"Data", U8, Decimal(0x42)}}},
         {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x70)}}},
         L"Data",
         L"0x42"},
        {"burst hwm write, single read",
         {L"tova_hw_fun24",
          {{L"BankIndexDataArray", S,
            L"0230a5"
            L"0F01C3"}}},
         {L"tova_hw_fun21", {{L"Bank", U8, L"15"}, {L"Index", U8, L"1"}}},
         L"Data",
         L"0xC3"},
        {"single hwm write, burst read",
         {L"tova_hw_fun22", {{L"Bank", U8, L"4"}, {L"Index", U8, L"9"}, {L"Data", U8, Decimal(0xE1)}}},
         {L"tova_hw_fun23",
          {{L"BankIndexArray", S,
            L"0409"
            L"0230"}}},
         L"DataArray",
         L"e1a5"},
        {"burst ec write, single read",
         {L"tova_hw_fun26", {{L"BankIndexDataArray", S, L"007155"}}},
         {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x71)}}},
         L"Data",
         L"0x55"},
        {"burst ec high bank",
         {L"tova_hw_fun26", {{L"BankIndexDataArray", S, L"ff10ee"}}},
         {L"tova_hw_fun25", {{L"BankIndexArray", S, L"FF10"}}},
         L"DataArray",
         L"ee"},
        {"burst sio write, single read",
         {L"tova_hw_fun47", {{L"LdnIndexDataArray", S, L"02f05b"}}},
         {L"tova_hw_fun19", {{L"LDN", U8, L"2"}, {L"Index", U8, Decimal(0xF0)}}},
         L"Data",
         L"0x5B"},
        {"single sio write, burst read",
         {L"tova_hw_fun20", {{L"LDN", U8, L"3"}, {L"Index", U8, Decimal(0xF1)}, {L"Data", U8, Decimal(0x6C)}}},
         {L"tova_hw_fun46", {{L"LdnIndexArray", S, L"03f1"}}},
         L"DataArray",
         L"6c"},
        {"empty burst",
         {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L""}}},
         {L"tova_hw_fun23", {{L"BankIndexArray", S, L""}}},
         L"DataArray",
         L""},
    };
    for (const Case& k : cases) {
        const Outcome w = Exec(c, k.write);
        EXPECT_EQ(w.step, Step::Done) << k.what << ": " << w.Describe();
        EXPECT_EQ(Read(c, k.read, k.outName), k.expected) << k.what;
    }
}

TEST_F(Firmware, ResetRestoresTheBoardThroughTheObjectsHeld)
{
    const Call hwm = {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}}};
    ASSERT_EQ(Exec(c, {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L"0230a5"}}}).step, Step::Done);
    EXPECT_EQ(Read(c, hwm, L"Data"), L"0xA5");
    VelmSim_Reset();
    EXPECT_EQ(Read(c, hwm, L"Data"), L"0x10");
}

TEST_F(Firmware, PeekAndPokeReachTheSameBoard)
{
    VelmSim_Poke(VELMSIM_EC, 7, 8, 0x3C);
    EXPECT_EQ(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0708"}}}, L"DataArray"), L"3c");
    EXPECT_EQ(VelmSim_Peek(VELMSIM_MSR, 0x1A2, 0), 0x640000u);
}

TEST_F(Firmware, PutRefusesWhatWmiRefuses)
{
    struct Case {
        const char* what;
        Arg arg;
        HRESULT expected;
    };
    const Case cases[] = {
        {"wrong CIM type", {L"Bank", U16, L"1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"leading zeros", {L"Bank", U8, L"007"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"u8 out of range", {L"Bank", U8, L"256"}, Wbem(WBEM_E_INVALID_PARAMETER)},
        {"sign", {L"Bank", U8, L"-1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"plus sign", {L"Bank", U8, L"+1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"empty", {L"Bank", U8, L""}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"hex text", {L"Bank", U8, L"0x1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"misspelled property", {L"Bnak", U8, L"1"}, Wbem(WBEM_E_NOT_FOUND)},
        {"u8 maximum", {L"Bank", U8, L"255"}, S_OK},
        {"zero", {L"Index", U8, L"0"}, S_OK},
        {"case-insensitive name", {L"bank", U8, L"1"}, S_OK},
    };
    ComRef<IWbemClassObject> signature, in;
    ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(L"tova_hw_fun21", 0, signature.Put(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(signature->SpawnInstance(0, in.Put()));
    for (const Case& k : cases) {
        Variant value;
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(k.arg.text).release();
        EXPECT_EQ(HexText(ULONG(in->Put(k.arg.name, 0, &value, k.arg.type))), HexText(ULONG(k.expected))) << k.what;
    }
}

TEST_F(Firmware, PutChecksEveryWidthOfNumber)
{
    struct Case {
        const char* what;
        const wchar_t* method;
        Arg arg;
        HRESULT expected;
    };
    const Case cases[] = {
        {"u16 out of range", L"tova_hw_fun07", {L"wPort", U16, L"65536"}, Wbem(WBEM_E_INVALID_PARAMETER)},
        {"u16 maximum", L"tova_hw_fun07", {L"wPort", U16, L"65535"}, S_OK},
        {"u32 out of range", L"tova_hw_fun15", {L"Index", U32, L"4294967296"}, Wbem(WBEM_E_INVALID_PARAMETER)},
        {"u32 maximum", L"tova_hw_fun15", {L"Index", U32, L"4294967295"}, S_OK},
        {"string as number", L"tova_hw_fun23", {L"BankIndexArray", U8, L"1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
    };
    for (const Case& k : cases) {
        const Outcome o = Exec(c, {k.method, {k.arg}});
        const HRESULT hr = o.step == Step::Put ? o.hr : S_OK;
        EXPECT_EQ(HexText(ULONG(hr)), HexText(ULONG(k.expected))) << k.what << ": " << o.Describe();
    }
}

TEST_F(Firmware, PutRefusesANullString)
{
    Variant nullText;
    nullText->vt = VT_BSTR;
    nullText->bstrVal = nullptr;
    ComRef<IWbemClassObject> signature, in;
    ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(L"tova_hw_fun23", 0, signature.Put(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(signature->SpawnInstance(0, in.Put()));
    EXPECT_EQ(in->Put(L"BankIndexArray", 0, &nullText, S), Wbem(WBEM_E_INVALID_PARAMETER));
}

TEST_F(Firmware, ExecRefusesWhatWmiRefuses)
{
    const std::wstring goodPath = WideInstancePath();
    struct Case {
        const char* what;
        Call call;
        std::wstring path;
        HRESULT expected;
    };
    const std::vector<Arg> hwmArgs = {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}};
    auto mem = [](unsigned width) {
        return Call{L"tova_hw_fun09", {{L"dwAddr", U32, L"0"}, {L"Width", U8, Decimal(width)}}};
    };
    auto pciDev = [](unsigned dev, unsigned func, unsigned reg) {
        return Call{L"tova_hw_fun11",
                    {{L"Bus", U8, L"0"},
                     {L"Dev", U8, Decimal(dev)},
                     {L"Func", U8, Decimal(func)},
                     {L"Reg", U16, Decimal(reg)},
                     {L"Width", U8, L"4"}}};
    };
    const HRESULT invalid = Wbem(WBEM_E_INVALID_PARAMETER);
    const Case cases[] = {
        {"missing Put", {L"tova_hw_fun21", {{L"Bank", U8, L"0"}}}, goodPath, Wbem(WBEM_E_INVALID_METHOD_PARAMETERS)},
        {"backslashes not doubled",
         {L"tova_hw_fun21", hwmArgs},
         L"VELMHW.InstanceName=\"ACPI\\PNP0C14\\VELM_0\"",
         Wbem(WBEM_E_INVALID_OBJECT_PATH)},
        {"unquoted key", {L"tova_hw_fun21", hwmArgs}, L"VELMHW.InstanceName=ACPI", Wbem(WBEM_E_INVALID_OBJECT_PATH)},
        {"other instance",
         {L"tova_hw_fun21", hwmArgs},
         L"VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_1\"",
         Wbem(WBEM_E_NOT_FOUND)},
        {"memory width 3", mem(3), goodPath, invalid},
        {"memory width 8", mem(8), goodPath, invalid},
        {"pci device 32", pciDev(32, 0, 0), goodPath, invalid},
        {"pci function 8", pciDev(0, 8, 0), goodPath, invalid},
        {"pci register past 4 KiB", pciDev(0, 0, 0xFFE), goodPath, invalid},
        {"hwm bank 16", {L"tova_hw_fun21", {{L"Bank", U8, L"16"}, {L"Index", U8, L"0"}}}, goodPath, invalid},
        {"sio device 0x20", {L"tova_hw_fun19", {{L"LDN", U8, Decimal(0x20)}, {L"Index", U8, L"0"}}}, goodPath, invalid},
        {"burst read length", {L"tova_hw_fun23", {{L"BankIndexArray", S, L"020"}}}, goodPath, invalid},
        {"burst write length", {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L"0230"}}}, goodPath, invalid},
        {"burst not hex", {L"tova_hw_fun25", {{L"BankIndexArray", S, L"00zz"}}}, goodPath, invalid},
        {"burst hwm bank 16", {L"tova_hw_fun23", {{L"BankIndexArray", S, L"00001000"}}}, goodPath, invalid},
        {"burst sio device 0x20", {L"tova_hw_fun47", {{L"LdnIndexDataArray", S, L"2000ff"}}}, goodPath, invalid},
    };
    for (const Case& k : cases) {
        const Outcome o = Exec(c, k.call, nullptr, k.path);
        EXPECT_TRUE(o.step == Step::ExecMethod && o.hr == k.expected) << k.what << ": " << o.Describe();
    }
    EXPECT_EQ(Read(c, {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}}}, L"Data"), L"0x10")
        << "a refused burst writes nothing";
}

TEST_F(Firmware, ExecRefusesMismatchedMethodsAndParameters)
{
    ComRef<IWbemClassObject> signature, in, unknown;
    ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(L"tova_hw_fun28", 0, signature.Put(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(signature->SpawnInstance(0, in.Put()));
    Variant index;
    index->vt = VT_BSTR;
    index->bstrVal = Bstr(L"1").release();
    ASSERT_HRESULT_SUCCEEDED(in->Put(L"Index", 0, &index, U8));
    Bstr path(WideInstancePath()), other(L"tova_hw_fun07"), bogus(L"tova_hw_fun99");
    EXPECT_EQ(c.services->ExecMethod(path.Get(), other.Get(), 0, nullptr, in.Get(), nullptr, nullptr),
              Wbem(WBEM_E_INVALID_METHOD_PARAMETERS))
        << "in-parameters of another method";
    EXPECT_EQ(c.services->ExecMethod(path.Get(), bogus.Get(), 0, nullptr, in.Get(), nullptr, nullptr),
              Wbem(WBEM_E_INVALID_METHOD))
        << "unknown method";
    EXPECT_EQ(c.services->ExecMethod(path.Get(), other.Get(), 0, nullptr, nullptr, nullptr, nullptr),
              Wbem(WBEM_E_INVALID_METHOD_PARAMETERS))
        << "no in-parameters";
    EXPECT_EQ(c.hwClass->GetMethod(L"tova_hw_fun99", 0, unknown.Put(), nullptr), Wbem(WBEM_E_NOT_FOUND));
    EXPECT_FALSE(unknown) << "GetMethod of an unknown method";
}

// The whole path from CoCreateInstance to the out-parameter, for fault injection.
Outcome ConnectAndCall(const Call& call, const wchar_t* outName)
{
    Connection c;
    Outcome o = Connect(c);
    if (o.step != Step::Done) return o;
    ComRef<IWbemClassObject> out;
    o = Exec(c, call, &out);
    if (o.step != Step::Done) return o;
    Variant value;
    const HRESULT hr = out->Get(outName, 0, &value, nullptr, nullptr);
    if (FAILED(hr)) return {Step::GetOut, hr};
    return {Step::Done, S_OK, value->vt};
}

const Call kHwmRead = {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}}};

TEST_F(Firmware, AnInjectedFaultFailsItsStepOnce)
{
    const Call burst = {L"tova_hw_fun23", {{L"BankIndexArray", S, L"0000"}}};
    const HRESULT denied = E_ACCESSDENIED;
    struct Case {
        VelmSimCall call;
        const wchar_t* name;
        VelmSimMode mode;
        HRESULT injected;
        const Call* probe;
        const wchar_t* outName;
        Outcome expected;
    };
    const Case cases[] = {
        {VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_FAIL, denied, &kHwmRead, L"Data", {Step::CreateLocator, denied}},
        {VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_EMPTY, 0, &kHwmRead, L"Data", {Step::CreateLocator, S_OK}},
        {VELMSIM_CONNECT_SERVER,
         nullptr,
         VELMSIM_FAIL,
         0,
         &kHwmRead,
         L"Data",
         {Step::ConnectServer, Wbem(WBEM_E_FAILED)}},
        {VELMSIM_QUERY_CLIENT_SECURITY,
         nullptr,
         VELMSIM_FAIL,
         E_NOINTERFACE,
         &kHwmRead,
         L"Data",
         {Step::QueryClientSecurity, E_NOINTERFACE}},
        {VELMSIM_SET_BLANKET, nullptr, VELMSIM_FAIL, denied, &kHwmRead, L"Data", {Step::SetBlanket, denied}},
        {VELMSIM_CREATE_INSTANCE_ENUM,
         nullptr,
         VELMSIM_FAIL,
         Wbem(WBEM_E_ACCESS_DENIED),
         &kHwmRead,
         L"Data",
         {Step::CreateInstanceEnum, Wbem(WBEM_E_ACCESS_DENIED)}},
        {VELMSIM_NEXT,
         nullptr,
         VELMSIM_FAIL,
         Wbem(WBEM_E_TIMED_OUT),
         &kHwmRead,
         L"Data",
         {Step::Next, Wbem(WBEM_E_TIMED_OUT)}},
        {VELMSIM_NEXT, nullptr, VELMSIM_EMPTY, 0, &kHwmRead, L"Data", {Step::Next, S_FALSE}},
        {VELMSIM_GET_OBJECT,
         nullptr,
         VELMSIM_FAIL,
         Wbem(WBEM_E_NOT_FOUND),
         &kHwmRead,
         L"Data",
         {Step::GetObject, Wbem(WBEM_E_NOT_FOUND)}},
        {VELMSIM_GET_METHOD,
         L"TOVA_HW_FUN21",
         VELMSIM_FAIL,
         Wbem(WBEM_E_NOT_FOUND),
         &kHwmRead,
         L"Data",
         {Step::GetMethod, Wbem(WBEM_E_NOT_FOUND)}},
        {VELMSIM_GET_METHOD, L"tova_hw_fun07", VELMSIM_FAIL, 0, &kHwmRead, L"Data", {Step::Done, S_OK, VT_UI1}},
        {VELMSIM_SPAWN_INSTANCE,
         L"tova_hw_fun21",
         VELMSIM_FAIL,
         0,
         &kHwmRead,
         L"Data",
         {Step::SpawnInstance, Wbem(WBEM_E_FAILED)}},
        {VELMSIM_PUT,
         L"Index",
         VELMSIM_FAIL,
         Wbem(WBEM_E_TYPE_MISMATCH),
         &kHwmRead,
         L"Data",
         {Step::Put, Wbem(WBEM_E_TYPE_MISMATCH)}},
        {VELMSIM_PUT,
         L"Index",
         VELMSIM_EMPTY,
         0,
         &kHwmRead,
         L"Data",
         {Step::ExecMethod, Wbem(WBEM_E_INVALID_METHOD_PARAMETERS)}},
        {VELMSIM_EXEC_METHOD,
         nullptr,
         VELMSIM_FAIL,
         Wbem(WBEM_E_PROVIDER_FAILURE),
         &kHwmRead,
         L"Data",
         {Step::ExecMethod, Wbem(WBEM_E_PROVIDER_FAILURE)}},
        {VELMSIM_EXEC_METHOD, L"tova_hw_fun21", VELMSIM_EMPTY, 0, &kHwmRead, L"Data", {Step::ExecMethod, S_OK}},
        {VELMSIM_GET,
         L"InstanceName",
         VELMSIM_FAIL,
         0,
         &kHwmRead,
         L"Data",
         {Step::GetInstanceName, Wbem(WBEM_E_FAILED)}},
        {VELMSIM_GET,
         L"Data",
         VELMSIM_FAIL,
         Wbem(WBEM_E_NOT_FOUND),
         &kHwmRead,
         L"Data",
         {Step::GetOut, Wbem(WBEM_E_NOT_FOUND)}},
        {VELMSIM_GET, L"Data", VELMSIM_EMPTY, 0, &kHwmRead, L"Data", {Step::Done, S_OK, VT_NULL}},
        {VELMSIM_GET, L"Data", VELMSIM_WRONG_TYPE, 0, &kHwmRead, L"Data", {Step::Done, S_OK, VT_BSTR}},
        {VELMSIM_GET, L"DataArray", VELMSIM_WRONG_TYPE, 0, &burst, L"DataArray", {Step::Done, S_OK, VT_I4}},
        {VELMSIM_GET,
         L"DataArray",
         VELMSIM_FAIL,
         Wbem(WBEM_E_NOT_FOUND),
         &burst,
         L"DataArray",
         {Step::GetOut, Wbem(WBEM_E_NOT_FOUND)}},
    };
    const char* const modes[] = {"FAIL", "EMPTY", "WRONG_TYPE"};
    for (const Case& k : cases) {
        VelmSim_Reset();
        VelmSim_Inject(k.call, k.name, k.mode, k.injected, 1);
        const Outcome got = ConnectAndCall(*k.probe, k.outName);
        const Outcome again = ConnectAndCall(*k.probe, k.outName);
        const std::string what =
            "call " + std::to_string(k.call) + " " + (k.name ? Narrow(k.name) : "*") + " " + modes[k.mode];
        EXPECT_EQ(got.Describe(), k.expected.Describe()) << what;
        EXPECT_EQ(again.step, Step::Done) << what << ", then " << again.Describe();
    }
}

TEST_F(Firmware, AFaultForZeroTimesLastsUntilCleared)
{
    VelmSim_Inject(VELMSIM_NEXT, nullptr, VELMSIM_FAIL, 0, 0);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::Next);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::Next);
    VelmSim_ClearFaults();
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::Done);
}

TEST_F(Firmware, AFaultForTwoTimesFailsTwoCalls)
{
    VelmSim_Inject(VELMSIM_GET_METHOD, nullptr, VELMSIM_FAIL, 0, 2);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::GetMethod);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::GetMethod);
    const Outcome third = ConnectAndCall(kHwmRead, L"Data");
    EXPECT_EQ(third.step, Step::Done) << third.Describe();
}

TEST_F(Firmware, CountsTheCallsByName)
{
    VelmSim_Reset();
    {
        Connection fresh;
        Connect(fresh);
        EXPECT_EQ(VelmSim_Calls(VELMSIM_QUERY_CLIENT_SECURITY, nullptr), 2u)
            << "client security asked by the caller and by CoSetProxyBlanket";
        EXPECT_EQ(VelmSim_Calls(VELMSIM_SET_BLANKET, nullptr), 1u);
    }
    Exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"12"}, {L"Index", U8, L"5"}}});
    Exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"999"}}});
    EXPECT_EQ(VelmSim_Calls(VELMSIM_PUT, L"bank"), 2u) << "failures included";
    EXPECT_EQ(VelmSim_Calls(VELMSIM_PUT, nullptr), 3u);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, L"tova_hw_fun21"), 2u);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 1u);
}

TEST_F(Firmware, RecordsEveryExecMethod)
{
    Exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"12"}, {L"Index", U8, L"5"}}});
    const unsigned last = VelmSim_ExecCount() - 1;
    EXPECT_EQ(ExecTexts().at(last), "tova_hw_fun21 Bank:17=12 Index:17=5");
    DWORD thread = 0;
    int apartment = -2;
    VelmSim_ExecThread(last, &thread, &apartment);
    EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(apartment, APTTYPE_MTA);
    EXPECT_EQ(ExecPath(last), InstancePath());

    wchar_t small[8];
    EXPECT_EQ(VelmSim_ExecText(last, small, 8), 35u) << "the whole length, whatever the buffer holds";
    EXPECT_EQ(std::wstring(small), L"tova_hw") << "the text truncated to the buffer";

    VelmSim_SetRecording(FALSE);
    Exec(c, {L"tova_hw_fun28", {{L"Index", U8, L"1"}}});
    EXPECT_EQ(VelmSim_ExecCount(), last + 1) << "recording off records nothing";
    VelmSim_SetRecording(TRUE);

    constexpr size_t kRecordedTextLimit = 65536;  // characters of one call's text the firmware keeps
    const std::wstring hugeText(300000, L'0');
    Exec(c, {L"tova_hw_fun23", {{L"BankIndexArray", S, hugeText}}});
    EXPECT_EQ(VelmSim_ExecText(VelmSim_ExecCount() - 1, nullptr, 0), kRecordedTextLimit);
}

TEST_F(Firmware, SetDataArrayOverridesTheBurstAnswerUntilCleared)
{
    VelmSim_SetDataArray(L"XYZ");
    EXPECT_EQ(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0000"}}}, L"DataArray"), L"XYZ");
    VelmSim_SetDataArray(nullptr);
    EXPECT_EQ(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0001"}}}, L"DataArray"), L"05");
}

TEST_F(Firmware, EscapesTheInstanceNameInItsPath)
{
    EXPECT_EQ(InstancePath(), "VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_0\"") << "the default";
    VelmSim_SetInstanceName(L"A\\B\"C");
    EXPECT_EQ(InstancePath(), "VELMHW.InstanceName=\"A\\\\B\\\"C\"");
    Connection renamed;
    ASSERT_EQ(Connect(renamed).step, Step::Done);
    EXPECT_EQ(Read(renamed, {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x50)}}}, L"Data"), L"0x30");
    VelmSim_Reset();
    EXPECT_EQ(InstancePath(), "VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_0\"") << "reset restores the default";
}

TEST_F(Firmware, KeepsOnlyTheServicesAndTheClassAliveAfterCalls)
{
    const long before = VelmSim_LiveObjects();
    {
        Connection own;
        ASSERT_EQ(Connect(own).step, Step::Done);
        EXPECT_EQ(VelmSim_LiveObjects() - before, kConnectionObjects) << "connected";
        Read(own, kHwmRead, L"Data");
        Exec(own, {L"tova_hw_fun22", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}, {L"Data", U8, L"0"}}});
        Exec(own, {L"tova_hw_fun21", {{L"Bank", U8, L"99"}, {L"Index", U8, L"0"}}});
        EXPECT_EQ(VelmSim_LiveObjects() - before, kConnectionObjects) << "after calls, a refused one included";
    }
    EXPECT_EQ(VelmSim_LiveObjects(), before) << "all released";
}

TEST_F(Firmware, ServesEightThreadsOfRoundTripsWithADelay)
{
    constexpr unsigned kThreads = 8, kRoundTrips = 100;
    VelmSim_SetDelay(200);
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (unsigned i = 0; i < kRoundTrips; ++i) {
                const unsigned value = (t * 31 + i) & 0xFF;
                Exec(c, {L"tova_hw_fun29", {{L"Index", U8, Decimal(0x80 + t)}, {L"Data", U8, Decimal(value)}}});
                if (Read(c, {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x80 + t)}}}, L"Data") != WideHex(value))
                    ++wrong[t];
            }
            CoUninitialize();
        });
    for (std::thread& t : threads) t.join();
    VelmSim_SetDelay(0);
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0)) << "wrong read-backs per thread";
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 2 * kThreads * kRoundTrips);
}

TEST_F(Firmware, CarriesAMillionElementBurstBothWays)
{
    constexpr size_t kCount = 1048576;
    static const wchar_t digits[] = L"0123456789abcdef";
    std::vector<uint8_t> expected(256 * 256);
    std::wstring writes(kCount * 6, L'0'), reads(kCount * 4, L'0'), answer(kCount * 2, L'0');
    auto putHex = [&](std::wstring& text, size_t at, unsigned byte) {
        text[at] = digits[byte >> 4];
        text[at + 1] = digits[byte & 15];
    };
    for (size_t i = 0; i < kCount; ++i) {
        const unsigned bank = i & 0xFF, index = (i >> 8) & 0xFF, data = (i * 7 + (i >> 16)) & 0xFF;
        putHex(writes, i * 6, bank);
        putHex(writes, i * 6 + 2, index);
        putHex(writes, i * 6 + 4, data);
        putHex(reads, i * 4, bank);
        putHex(reads, i * 4 + 2, index);
        expected[bank * 256 + index] = uint8_t(data);
    }
    for (size_t i = 0; i < kCount; ++i) putHex(answer, i * 2, expected[(i & 0xFF) * 256 + ((i >> 8) & 0xFF)]);

    const Outcome w = Exec(c, {L"tova_hw_fun26", {{L"BankIndexDataArray", S, writes}}});
    EXPECT_EQ(w.step, Step::Done) << w.Describe();
    // Compared as a whole, but not printed: a failure shows a million digits otherwise.
    EXPECT_TRUE(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, reads}}}, L"DataArray") == answer)
        << "the burst read answers what the burst wrote";
}

}  // namespace
