// Smoke test of velmsim.dll through real ole32, the way VELM_WMI.dll talks
// to it.  Prints PASS/FAIL lines; exit code 1 when anything failed.
#include <windows.h>
#include <objbase.h>
#include <wbemidl.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "wbem/com_resources.h"
#include "velmsim.h"

using velmsim::Bstr;
using velmsim::ComRef;
using velmsim::Variant;

namespace {

// WMI's status codes are an unsigned enum; HRESULTs are signed.
constexpr HRESULT wbem(WBEMSTATUS status) {
    return HRESULT(status);
}

int checks = 0;
int failures = 0;

void check(bool ok, const char *group, const std::wstring &what, const std::wstring &detail = {}) {
    ++checks;
    if (!ok)
        ++failures;
    std::printf("%s %s: %ls%s%ls\n", ok ? "PASS" : "FAIL", group, what.c_str(), detail.empty() ? "" : " -- ",
                detail.c_str());
}

std::wstring hexText(unsigned long long value) {
    wchar_t text[24];
    swprintf(text, 24, L"0x%llX", value);
    return text;
}

std::wstring instancePath() {
    wchar_t path[512];
    VelmSim_InstancePath(path, 512);
    return path;
}

struct Arg {
    const wchar_t *name;
    CIMTYPE type;
    std::wstring text;
};

std::wstring u(unsigned long long value) {
    return std::to_wstring(value);
}

// A connection as the library holds it: services and the class definition.
struct Connection {
    ComRef<IWbemServices> services;
    ComRef<IWbemClassObject> hwClass;
};

// Every step of connecting and of one firmware call, in the library's order.
enum class Step {
    CreateLocator, ConnectServer, QueryClientSecurity, SetBlanket, CreateInstanceEnum, Next,
    GetInstanceName, GetObject, GetMethod, SpawnInstance, Put, ExecMethod, GetOut, Done
};
const wchar_t *const kStepNames[] = {
    L"CreateLocator", L"ConnectServer", L"QueryClientSecurity", L"SetBlanket", L"CreateInstanceEnum", L"Next",
    L"GetInstanceName", L"GetObject", L"GetMethod", L"SpawnInstance", L"Put", L"ExecMethod", L"GetOut", L"Done"};

struct Outcome {
    Step step = Step::Done; // the first step that failed or came back empty
    HRESULT hr = S_OK;
    VARTYPE outType = VT_EMPTY; // of the out-parameter, when all steps passed
    std::wstring describe() const {
        return std::wstring(kStepNames[int(step)]) + L" " + hexText(ULONG(hr)) + L" vt " + u(outType);
    }
};

Outcome connect(Connection &c) {
    ComRef<IWbemLocator> locator;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void **>(locator.put()));
    if (FAILED(hr) || !locator)
        return {Step::CreateLocator, hr};
    Bstr ns(L"root\\WMI");
    hr = locator->ConnectServer(ns.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, c.services.put());
    if (FAILED(hr) || !c.services)
        return {Step::ConnectServer, hr};
    ComRef<IClientSecurity> security;
    hr = c.services->QueryInterface(IID_IClientSecurity, reinterpret_cast<void **>(security.put()));
    if (FAILED(hr))
        return {Step::QueryClientSecurity, hr};
    hr = CoSetProxyBlanket(c.services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr))
        return {Step::SetBlanket, hr};
    ComRef<IEnumWbemClassObject> instances;
    Bstr className(L"VELMHW");
    hr = c.services->CreateInstanceEnum(className.get(), WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, instances.put());
    if (FAILED(hr) || !instances)
        return {Step::CreateInstanceEnum, hr};
    ComRef<IWbemClassObject> instance;
    ULONG returned = 0;
    hr = instances->Next(WBEM_INFINITE, 1, instance.put(), &returned);
    if (hr != S_OK || !instance || returned != 1)
        return {Step::Next, hr};
    Variant name;
    hr = instance->Get(L"InstanceName", 0, &name, nullptr, nullptr);
    if (FAILED(hr) || name->vt != VT_BSTR)
        return {Step::GetInstanceName, hr};
    hr = c.services->GetObject(className.get(), 0, nullptr, c.hwClass.put(), nullptr);
    if (FAILED(hr) || !c.hwClass)
        return {Step::GetObject, hr};
    return {};
}

struct Call {
    const wchar_t *method;
    std::vector<Arg> args;
};

// One firmware call; out receives the out-parameters when asked for.
Outcome exec(Connection &c, const Call &call, ComRef<IWbemClassObject> *out = nullptr,
             const std::wstring &path = instancePath()) {
    ComRef<IWbemClassObject> signature;
    HRESULT hr = c.hwClass->GetMethod(call.method, 0, signature.put(), nullptr);
    if (FAILED(hr) || !signature)
        return {Step::GetMethod, hr};
    ComRef<IWbemClassObject> in;
    hr = signature->SpawnInstance(0, in.put());
    if (FAILED(hr) || !in)
        return {Step::SpawnInstance, hr};
    for (const Arg &arg : call.args) {
        Variant value;
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(arg.text).release();
        hr = in->Put(arg.name, 0, &value, arg.type);
        if (FAILED(hr))
            return {Step::Put, hr};
    }
    Bstr objectPath(path), method(call.method);
    ComRef<IWbemClassObject> result;
    hr = c.services->ExecMethod(objectPath.get(), method.get(), 0, nullptr, in.get(), out ? result.put() : nullptr,
                                nullptr);
    if (FAILED(hr))
        return {Step::ExecMethod, hr};
    if (out) {
        if (!result)
            return {Step::ExecMethod, hr};
        *out = std::move(result);
    }
    return {};
}

// An out-parameter as text: numbers in hex, strings as they are.
std::wstring outValue(IWbemClassObject *out, const wchar_t *name, VARTYPE *type = nullptr) {
    Variant value;
    if (FAILED(out->Get(name, 0, &value, nullptr, nullptr)))
        return L"<missing>";
    if (type)
        *type = value->vt;
    switch (value->vt) {
    case VT_UI1: return hexText(value->bVal);
    case VT_I4: return hexText(ULONG(value->lVal));
    case VT_BSTR: return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
    default: return L"<vt " + u(value->vt) + L">";
    }
}

std::wstring read(Connection &c, const Call &call, const wchar_t *outName) {
    ComRef<IWbemClassObject> out;
    Outcome o = exec(c, call, &out);
    return o.step == Step::Done ? outValue(out.get(), outName) : L"<" + o.describe() + L">";
}

const CIMTYPE U8 = CIM_UINT8, U16 = CIM_UINT16, U32 = CIM_UINT32, S = CIM_STRING;

void testInitialContents(Connection &c) {
    struct Case {
        const wchar_t *what;
        Call call;
        const wchar_t *outName;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"POST code port 0x80", {L"tova_hw_fun07", {{L"wPort", U16, u(0x80)}}}, L"bData", L"0xA0"},
        {L"unpopulated port", {L"tova_hw_fun07", {{L"wPort", U16, u(0x1234)}}}, L"bData", L"0xFF"},
        {L"memory pattern", {L"tova_hw_fun09", {{L"dwAddr", U32, u(0x1000)}, {L"Width", U8, L"4"}}}, L"dwData",
         L"0x13121110"},
        {L"host bridge vendor/device",
         {L"tova_hw_fun11", {{L"Bus", U8, L"0"}, {L"Dev", U8, L"0"}, {L"Func", U8, L"0"}, {L"Reg", U16, L"0"},
                             {L"Width", U8, L"4"}}},
         L"dwData", L"0x1001EAF"},
        {L"LPC class code",
         {L"tova_hw_fun11", {{L"Bus", U8, L"0"}, {L"Dev", U8, u(0x1F)}, {L"Func", U8, L"0"}, {L"Reg", U16, u(8)},
                             {L"Width", U8, L"4"}}},
         L"dwData", L"0x6010001"},
        {L"absent PCI function",
         {L"tova_hw_fun11", {{L"Bus", U8, L"0"}, {L"Dev", U8, L"5"}, {L"Func", U8, L"0"}, {L"Reg", U16, L"0"},
                             {L"Width", U8, L"4"}}},
         L"dwData", L"0xFFFFFFFF"},
        {L"APIC base MSR", {L"tova_hw_fun15", {{L"Index", U32, u(0x1B)}}}, L"DataLo", L"0xFEE00900"},
        {L"CPUID vendor EBX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Ebx", L"0x6D6C6556"},
        {L"CPUID vendor EDX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Edx", L"0x436D6953"},
        {L"CPUID vendor ECX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Ecx", L"0x21215550"},
        {L"unknown CPUID leaf", {L"tova_hw_fun17", {{L"Index", U32, u(0x40000000)}}}, L"Eax", L"0x0"},
        {L"Super I/O chip ID high", {L"tova_hw_fun19", {{L"LDN", U8, L"0"}, {L"Index", U8, u(0x20)}}}, L"Data",
         L"0x56"},
        {L"chip ID through index port 0x2E", {L"tova_hw_fun13", {{L"wIndexPort", U16, u(0x2E)}, {L"Index", U8, u(0x21)}}},
         L"Data", L"0x31"},
        {L"HWM base address", {L"tova_hw_fun19", {{L"LDN", U8, u(0x0B)}, {L"Index", U8, u(0x61)}}}, L"Data",
         L"0x90"},
        {L"CMOS century", {L"tova_hw_fun13", {{L"wIndexPort", U16, u(0x70)}, {L"Index", U8, u(0x32)}}}, L"Data",
         L"0x20"},
        {L"HWM temperature 0x20", {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, u(0x20)}}}, L"Data",
         L"0x26"},
        {L"HWM pattern bank 3", {L"tova_hw_fun21", {{L"Bank", U8, L"3"}, {L"Index", U8, u(0x05)}}}, L"Data",
         L"0x35"},
        {L"EC CPU temperature", {L"tova_hw_fun28", {{L"Index", U8, u(0x50)}}}, L"Data", L"0x30"},
        {L"EC burst", {L"tova_hw_fun25", {{L"BankIndexArray", S, L"00500060"}}}, L"DataArray", L"3023"},
    };
    for (const Case &k : cases) {
        std::wstring got = read(c, k.call, k.outName);
        check(got == k.expected, "initial", k.what, L"got " + got);
    }
}

void testRoundTrips(Connection &c) {
    struct Case {
        const wchar_t *what;
        Call write;
        Call read;
        const wchar_t *outName;
        std::wstring expected;
    };
    auto pci = [](const wchar_t *method, unsigned dev, unsigned reg, unsigned width, std::vector<Arg> more = {}) {
        Call call{method, {{L"Bus", U8, L"0"}, {L"Dev", U8, u(dev)}, {L"Func", U8, L"0"}, {L"Reg", U16, u(reg)},
                           {L"Width", U8, u(width)}}};
        call.args.insert(call.args.end(), more.begin(), more.end());
        return call;
    };
    const Case cases[] = {
        {L"io byte", {L"tova_hw_fun08", {{L"wPort", U16, u(0x300)}, {L"bData", U8, u(0x5A)}}},
         {L"tova_hw_fun07", {{L"wPort", U16, u(0x300)}}}, L"bData", L"0x5A"},
        {L"io word", {L"tova_hw_fun43", {{L"wPort", U16, u(0x310)}, {L"wData", U16, u(0xBEEF)}}},
         {L"tova_hw_fun42", {{L"wPort", U16, u(0x310)}}}, L"wData", L"0xBEEF"},
        {L"io word is little-endian", {L"tova_hw_fun43", {{L"wPort", U16, u(0x310)}, {L"wData", U16, u(0xBEEF)}}},
         {L"tova_hw_fun07", {{L"wPort", U16, u(0x311)}}}, L"bData", L"0xBE"},
        {L"io dword", {L"tova_hw_fun45", {{L"wPort", U16, u(0x320)}, {L"dwData", U32, u(0xDEADBEEF)}}},
         {L"tova_hw_fun44", {{L"wPort", U16, u(0x320)}}}, L"dwData", L"0xDEADBEEF"},
        {L"memory", {L"tova_hw_fun10", {{L"dwAddr", U32, u(0x100000)}, {L"Width", U8, L"4"}, {L"dwData", U32, u(0x12345678)}}},
         {L"tova_hw_fun09", {{L"dwAddr", U32, u(0x100001)}, {L"Width", U8, L"2"}}}, L"dwData", L"0x3456"},
        {L"pci", pci(L"tova_hw_fun12", 0x1F, 0x40, 4, {{L"dwData", U32, u(0xCAFEF00D)}}),
         pci(L"tova_hw_fun11", 0x1F, 0x40, 4), L"dwData", L"0xCAFEF00D"},
        {L"pci extended space", pci(L"tova_hw_fun12", 0, 0xFFE, 2, {{L"dwData", U32, u(0xA55A)}}),
         pci(L"tova_hw_fun11", 0, 0xFFF, 1), L"dwData", L"0xA5"},
        {L"index io", {L"tova_hw_fun14", {{L"wIndexPort", U16, u(0x70)}, {L"Index", U8, u(0x40)}, {L"Data", U8, u(0x77)}}},
         {L"tova_hw_fun13", {{L"wIndexPort", U16, u(0x70)}, {L"Index", U8, u(0x40)}}}, L"Data", L"0x77"},
        {L"msr high", {L"tova_hw_fun16", {{L"Index", U32, u(0xC0010000)}, {L"DataHi", U32, u(0x89ABCDEF)}, {L"DataLo", U32, u(0x01234567)}}},
         {L"tova_hw_fun15", {{L"Index", U32, u(0xC0010000)}}}, L"DataHi", L"0x89ABCDEF"},
        {L"msr low", {L"tova_hw_fun16", {{L"Index", U32, u(0xC0010000)}, {L"DataHi", U32, u(0x89ABCDEF)}, {L"DataLo", U32, u(0x01234567)}}},
         {L"tova_hw_fun15", {{L"Index", U32, u(0xC0010000)}}}, L"DataLo", L"0x1234567"},
        {L"sio", {L"tova_hw_fun20", {{L"LDN", U8, u(0x0B)}, {L"Index", U8, u(0x60)}, {L"Data", U8, u(0x0A)}}},
         {L"tova_hw_fun19", {{L"LDN", U8, u(0x0B)}, {L"Index", U8, u(0x60)}}}, L"Data", L"0xA"},
        {L"hwm", {L"tova_hw_fun22", {{L"Bank", U8, L"2"}, {L"Index", U8, u(0x30)}, {L"Data", U8, u(0x99)}}},
         {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, u(0x30)}}}, L"Data", L"0x99"},
        {L"ec", {L"tova_hw_fun29", {{L"Index", U8, u(0x70)}, {L"Data", U8, u(0x42)}}},
         {L"tova_hw_fun28", {{L"Index", U8, u(0x70)}}}, L"Data", L"0x42"},
        {L"burst hwm write, single read", {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L"0230a5" L"0F01C3"}}},
         {L"tova_hw_fun21", {{L"Bank", U8, L"15"}, {L"Index", U8, L"1"}}}, L"Data", L"0xC3"},
        {L"single hwm write, burst read", {L"tova_hw_fun22", {{L"Bank", U8, L"4"}, {L"Index", U8, L"9"}, {L"Data", U8, u(0xE1)}}},
         {L"tova_hw_fun23", {{L"BankIndexArray", S, L"0409" L"0230"}}}, L"DataArray", L"e1a5"},
        {L"burst ec write, single read", {L"tova_hw_fun26", {{L"BankIndexDataArray", S, L"007155"}}},
         {L"tova_hw_fun28", {{L"Index", U8, u(0x71)}}}, L"Data", L"0x55"},
        {L"burst ec high bank", {L"tova_hw_fun26", {{L"BankIndexDataArray", S, L"ff10ee"}}},
         {L"tova_hw_fun25", {{L"BankIndexArray", S, L"FF10"}}}, L"DataArray", L"ee"},
        {L"burst sio write, single read", {L"tova_hw_fun47", {{L"LdnIndexDataArray", S, L"02f05b"}}},
         {L"tova_hw_fun19", {{L"LDN", U8, L"2"}, {L"Index", U8, u(0xF0)}}}, L"Data", L"0x5B"},
        {L"single sio write, burst read", {L"tova_hw_fun20", {{L"LDN", U8, L"3"}, {L"Index", U8, u(0xF1)}, {L"Data", U8, u(0x6C)}}},
         {L"tova_hw_fun46", {{L"LdnIndexArray", S, L"03f1"}}}, L"DataArray", L"6c"},
        {L"empty burst", {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L""}}},
         {L"tova_hw_fun23", {{L"BankIndexArray", S, L""}}}, L"DataArray", L""},
    };
    for (const Case &k : cases) {
        Outcome w = exec(c, k.write);
        std::wstring got = read(c, k.read, k.outName);
        check(w.step == Step::Done && got == k.expected, "round trip", k.what, w.describe() + L", got " + got);
    }
    std::wstring after = read(c, {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, u(0x30)}}}, L"Data");
    VelmSim_Reset();
    std::wstring reset = read(c, {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, u(0x30)}}}, L"Data");
    check(after == L"0xA5" && reset == L"0x10", "round trip", L"reset restores the model through held objects",
          after + L" then " + reset);
    VelmSim_Poke(VELMSIM_EC, 7, 8, 0x3C);
    check(read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0708"}}}, L"DataArray") == L"3c" &&
              VelmSim_Peek(VELMSIM_MSR, 0x1A2, 0) == 0x640000,
          "round trip", L"peek and poke reach the same model");
}

void testPutRejections(Connection &c) {
    struct Case {
        const wchar_t *what;
        Arg arg;
        HRESULT expected;
    };
    const Case cases[] = {
        {L"wrong CIM type", {L"Bank", U16, L"1"}, wbem(WBEM_E_TYPE_MISMATCH)},
        {L"leading zeros", {L"Bank", U8, L"007"}, wbem(WBEM_E_TYPE_MISMATCH)},
        {L"u8 out of range", {L"Bank", U8, L"256"}, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"sign", {L"Bank", U8, L"-1"}, wbem(WBEM_E_TYPE_MISMATCH)},
        {L"plus sign", {L"Bank", U8, L"+1"}, wbem(WBEM_E_TYPE_MISMATCH)},
        {L"empty", {L"Bank", U8, L""}, wbem(WBEM_E_TYPE_MISMATCH)},
        {L"hex text", {L"Bank", U8, L"0x1"}, wbem(WBEM_E_TYPE_MISMATCH)},
        {L"misspelled property", {L"Bnak", U8, L"1"}, wbem(WBEM_E_NOT_FOUND)},
        {L"u8 maximum", {L"Bank", U8, L"255"}, S_OK},
        {L"zero", {L"Index", U8, L"0"}, S_OK},
        {L"case-insensitive name", {L"bank", U8, L"1"}, S_OK},
    };
    ComRef<IWbemClassObject> signature, in;
    c.hwClass->GetMethod(L"tova_hw_fun21", 0, signature.put(), nullptr);
    signature->SpawnInstance(0, in.put());
    for (const Case &k : cases) {
        Variant value;
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(k.arg.text).release();
        HRESULT hr = in->Put(k.arg.name, 0, &value, k.arg.type);
        check(hr == k.expected, "put", k.what, hexText(ULONG(hr)));
    }
    struct WideCase {
        const wchar_t *what;
        const wchar_t *method;
        Arg arg;
        HRESULT expected;
    };
    const WideCase wide[] = {
        {L"u16 out of range", L"tova_hw_fun07", {L"wPort", U16, L"65536"}, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"u16 maximum", L"tova_hw_fun07", {L"wPort", U16, L"65535"}, S_OK},
        {L"u32 out of range", L"tova_hw_fun15", {L"Index", U32, L"4294967296"}, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"u32 maximum", L"tova_hw_fun15", {L"Index", U32, L"4294967295"}, S_OK},
        {L"string as number", L"tova_hw_fun23", {L"BankIndexArray", U8, L"1"}, wbem(WBEM_E_TYPE_MISMATCH)},
    };
    for (const WideCase &k : wide) {
        Outcome o = exec(c, {k.method, {k.arg}});
        HRESULT hr = o.step == Step::Put ? o.hr : S_OK;
        check(hr == k.expected, "put", k.what, o.describe());
    }
    Variant nullText;
    nullText->vt = VT_BSTR;
    nullText->bstrVal = nullptr;
    ComRef<IWbemClassObject> burstSignature, burstIn;
    c.hwClass->GetMethod(L"tova_hw_fun23", 0, burstSignature.put(), nullptr);
    burstSignature->SpawnInstance(0, burstIn.put());
    check(burstIn->Put(L"BankIndexArray", 0, &nullText, S) == wbem(WBEM_E_INVALID_PARAMETER), "put", L"null BSTR");
}

void testExecRejections(Connection &c) {
    std::wstring goodPath = instancePath();
    struct Case {
        const wchar_t *what;
        Call call;
        std::wstring path;
        HRESULT expected;
    };
    const std::vector<Arg> hwmArgs = {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}};
    auto mem = [](unsigned width) {
        return Call{L"tova_hw_fun09", {{L"dwAddr", U32, L"0"}, {L"Width", U8, u(width)}}};
    };
    auto pciDev = [](unsigned dev, unsigned func, unsigned reg) {
        return Call{L"tova_hw_fun11", {{L"Bus", U8, L"0"}, {L"Dev", U8, u(dev)}, {L"Func", U8, u(func)},
                                       {L"Reg", U16, u(reg)}, {L"Width", U8, L"4"}}};
    };
    const Case cases[] = {
        {L"missing Put", {L"tova_hw_fun21", {{L"Bank", U8, L"0"}}}, goodPath, wbem(WBEM_E_INVALID_METHOD_PARAMETERS)},
        {L"backslashes not doubled", {L"tova_hw_fun21", hwmArgs}, L"VELMHW.InstanceName=\"ACPI\\PNP0C14\\VELM_0\"",
         wbem(WBEM_E_INVALID_OBJECT_PATH)},
        {L"unquoted key", {L"tova_hw_fun21", hwmArgs}, L"VELMHW.InstanceName=ACPI", wbem(WBEM_E_INVALID_OBJECT_PATH)},
        {L"other instance", {L"tova_hw_fun21", hwmArgs}, L"VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_1\"",
         wbem(WBEM_E_NOT_FOUND)},
        {L"memory width 3", mem(3), goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"memory width 8", mem(8), goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"pci device 32", pciDev(32, 0, 0), goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"pci function 8", pciDev(0, 8, 0), goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"pci register past 4 KiB", pciDev(0, 0, 0xFFE), goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"hwm bank 16", {L"tova_hw_fun21", {{L"Bank", U8, L"16"}, {L"Index", U8, L"0"}}}, goodPath,
         wbem(WBEM_E_INVALID_PARAMETER)},
        {L"sio device 0x20", {L"tova_hw_fun19", {{L"LDN", U8, u(0x20)}, {L"Index", U8, L"0"}}}, goodPath,
         wbem(WBEM_E_INVALID_PARAMETER)},
        {L"burst read length", {L"tova_hw_fun23", {{L"BankIndexArray", S, L"020"}}}, goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"burst write length", {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L"0230"}}}, goodPath,
         wbem(WBEM_E_INVALID_PARAMETER)},
        {L"burst not hex", {L"tova_hw_fun25", {{L"BankIndexArray", S, L"00zz"}}}, goodPath, wbem(WBEM_E_INVALID_PARAMETER)},
        {L"burst hwm bank 16", {L"tova_hw_fun23", {{L"BankIndexArray", S, L"00001000"}}}, goodPath,
         wbem(WBEM_E_INVALID_PARAMETER)},
        {L"burst sio device 0x20", {L"tova_hw_fun47", {{L"LdnIndexDataArray", S, L"2000ff"}}}, goodPath,
         wbem(WBEM_E_INVALID_PARAMETER)},
    };
    for (const Case &k : cases) {
        Outcome o = exec(c, k.call, nullptr, k.path);
        check(o.step == Step::ExecMethod && o.hr == k.expected, "exec", k.what, o.describe());
    }
    std::wstring hwm = read(c, {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, u(0x30)}}}, L"Data");
    check(hwm == L"0x10", "exec", L"refused burst wrote nothing", hwm);

    ComRef<IWbemClassObject> signature, in, unknown;
    c.hwClass->GetMethod(L"tova_hw_fun28", 0, signature.put(), nullptr);
    signature->SpawnInstance(0, in.put());
    Variant index;
    index->vt = VT_BSTR;
    index->bstrVal = Bstr(L"1").release();
    in->Put(L"Index", 0, &index, U8);
    Bstr path(goodPath), other(L"tova_hw_fun07"), bogus(L"tova_hw_fun99");
    HRESULT hr = c.services->ExecMethod(path.get(), other.get(), 0, nullptr, in.get(), nullptr, nullptr);
    check(hr == wbem(WBEM_E_INVALID_METHOD_PARAMETERS), "exec", L"in-parameters of another method", hexText(ULONG(hr)));
    hr = c.services->ExecMethod(path.get(), bogus.get(), 0, nullptr, in.get(), nullptr, nullptr);
    check(hr == wbem(WBEM_E_INVALID_METHOD), "exec", L"unknown method", hexText(ULONG(hr)));
    hr = c.services->ExecMethod(path.get(), other.get(), 0, nullptr, nullptr, nullptr, nullptr);
    check(hr == wbem(WBEM_E_INVALID_METHOD_PARAMETERS), "exec", L"no in-parameters", hexText(ULONG(hr)));
    hr = c.hwClass->GetMethod(L"tova_hw_fun99", 0, unknown.put(), nullptr);
    check(hr == wbem(WBEM_E_NOT_FOUND) && !unknown, "exec", L"GetMethod of an unknown method", hexText(ULONG(hr)));
}

// The whole path from CoCreateInstance to the out-parameter, for fault injection.
Outcome connectAndCall(const Call &call, const wchar_t *outName) {
    Connection c;
    Outcome o = connect(c);
    if (o.step != Step::Done)
        return o;
    ComRef<IWbemClassObject> out;
    o = exec(c, call, &out);
    if (o.step != Step::Done)
        return o;
    Variant value;
    HRESULT hr = out->Get(outName, 0, &value, nullptr, nullptr);
    if (FAILED(hr))
        return {Step::GetOut, hr};
    return {Step::Done, S_OK, value->vt};
}

void testFaults() {
    const Call hwm = {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}}};
    const Call burst = {L"tova_hw_fun23", {{L"BankIndexArray", S, L"0000"}}};
    const HRESULT denied = E_ACCESSDENIED;
    struct Case {
        VelmSimCall call;
        const wchar_t *name;
        VelmSimMode mode;
        HRESULT injected;
        const Call *probe;
        const wchar_t *outName;
        Outcome expected;
    };
    const Case cases[] = {
        {VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_FAIL, denied, &hwm, L"Data", {Step::CreateLocator, denied}},
        {VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_EMPTY, 0, &hwm, L"Data", {Step::CreateLocator, S_OK}},
        {VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, &hwm, L"Data", {Step::ConnectServer, wbem(WBEM_E_FAILED)}},
        {VELMSIM_QUERY_CLIENT_SECURITY, nullptr, VELMSIM_FAIL, E_NOINTERFACE, &hwm, L"Data",
         {Step::QueryClientSecurity, E_NOINTERFACE}},
        {VELMSIM_SET_BLANKET, nullptr, VELMSIM_FAIL, denied, &hwm, L"Data", {Step::SetBlanket, denied}},
        {VELMSIM_CREATE_INSTANCE_ENUM, nullptr, VELMSIM_FAIL, wbem(WBEM_E_ACCESS_DENIED), &hwm, L"Data",
         {Step::CreateInstanceEnum, wbem(WBEM_E_ACCESS_DENIED)}},
        {VELMSIM_NEXT, nullptr, VELMSIM_FAIL, wbem(WBEM_E_TIMED_OUT), &hwm, L"Data", {Step::Next, wbem(WBEM_E_TIMED_OUT)}},
        {VELMSIM_NEXT, nullptr, VELMSIM_EMPTY, 0, &hwm, L"Data", {Step::Next, S_FALSE}},
        {VELMSIM_GET_OBJECT, nullptr, VELMSIM_FAIL, wbem(WBEM_E_NOT_FOUND), &hwm, L"Data", {Step::GetObject, wbem(WBEM_E_NOT_FOUND)}},
        {VELMSIM_GET_METHOD, L"TOVA_HW_FUN21", VELMSIM_FAIL, wbem(WBEM_E_NOT_FOUND), &hwm, L"Data",
         {Step::GetMethod, wbem(WBEM_E_NOT_FOUND)}},
        {VELMSIM_GET_METHOD, L"tova_hw_fun07", VELMSIM_FAIL, 0, &hwm, L"Data", {Step::Done, S_OK, VT_UI1}},
        {VELMSIM_SPAWN_INSTANCE, L"tova_hw_fun21", VELMSIM_FAIL, 0, &hwm, L"Data", {Step::SpawnInstance, wbem(WBEM_E_FAILED)}},
        {VELMSIM_PUT, L"Index", VELMSIM_FAIL, wbem(WBEM_E_TYPE_MISMATCH), &hwm, L"Data", {Step::Put, wbem(WBEM_E_TYPE_MISMATCH)}},
        {VELMSIM_PUT, L"Index", VELMSIM_EMPTY, 0, &hwm, L"Data", {Step::ExecMethod, wbem(WBEM_E_INVALID_METHOD_PARAMETERS)}},
        {VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, wbem(WBEM_E_PROVIDER_FAILURE), &hwm, L"Data",
         {Step::ExecMethod, wbem(WBEM_E_PROVIDER_FAILURE)}},
        {VELMSIM_EXEC_METHOD, L"tova_hw_fun21", VELMSIM_EMPTY, 0, &hwm, L"Data", {Step::ExecMethod, S_OK}},
        {VELMSIM_GET, L"InstanceName", VELMSIM_FAIL, 0, &hwm, L"Data", {Step::GetInstanceName, wbem(WBEM_E_FAILED)}},
        {VELMSIM_GET, L"Data", VELMSIM_FAIL, wbem(WBEM_E_NOT_FOUND), &hwm, L"Data", {Step::GetOut, wbem(WBEM_E_NOT_FOUND)}},
        {VELMSIM_GET, L"Data", VELMSIM_EMPTY, 0, &hwm, L"Data", {Step::Done, S_OK, VT_NULL}},
        {VELMSIM_GET, L"Data", VELMSIM_WRONG_TYPE, 0, &hwm, L"Data", {Step::Done, S_OK, VT_BSTR}},
        {VELMSIM_GET, L"DataArray", VELMSIM_WRONG_TYPE, 0, &burst, L"DataArray", {Step::Done, S_OK, VT_I4}},
        {VELMSIM_GET, L"DataArray", VELMSIM_FAIL, wbem(WBEM_E_NOT_FOUND), &burst, L"DataArray",
         {Step::GetOut, wbem(WBEM_E_NOT_FOUND)}},
    };
    const wchar_t *const modes[] = {L"FAIL", L"EMPTY", L"WRONG_TYPE"};
    for (const Case &k : cases) {
        VelmSim_Reset();
        VelmSim_Inject(k.call, k.name, k.mode, k.injected, 1);
        Outcome got = connectAndCall(*k.probe, k.outName);
        Outcome again = connectAndCall(*k.probe, k.outName);
        bool ok = got.step == k.expected.step && got.hr == k.expected.hr &&
                  (got.step != Step::Done || got.outType == k.expected.outType) && again.step == Step::Done;
        std::wstring what = L"call " + u(k.call) + L" " + (k.name ? k.name : L"*") + L" " + modes[k.mode];
        check(ok, "fault", what, got.describe() + L", then " + again.describe());
    }
    VelmSim_Reset();
    VelmSim_Inject(VELMSIM_NEXT, nullptr, VELMSIM_FAIL, 0, 0);
    bool everyTime = connectAndCall(hwm, L"Data").step == Step::Next && connectAndCall(hwm, L"Data").step == Step::Next;
    VelmSim_ClearFaults();
    check(everyTime && connectAndCall(hwm, L"Data").step == Step::Done, "fault", L"times 0 until cleared");
    VelmSim_Reset();
    VelmSim_Inject(VELMSIM_GET_METHOD, nullptr, VELMSIM_FAIL, 0, 2);
    Outcome first = connectAndCall(hwm, L"Data"), second = connectAndCall(hwm, L"Data"),
            third = connectAndCall(hwm, L"Data");
    check(first.step == Step::GetMethod && second.step == Step::GetMethod && third.step == Step::Done, "fault",
          L"times 2", third.describe());
}

void testControl(Connection &c) {
    VelmSim_Reset();
    {
        Connection fresh;
        connect(fresh);
        check(VelmSim_Calls(VELMSIM_QUERY_CLIENT_SECURITY, nullptr) == 2 && VelmSim_Calls(VELMSIM_SET_BLANKET, nullptr) == 1,
              "control", L"client security asked by the caller and by CoSetProxyBlanket",
              u(VelmSim_Calls(VELMSIM_QUERY_CLIENT_SECURITY, nullptr)));
    }
    exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"12"}, {L"Index", U8, L"5"}}});
    exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"999"}}});
    check(VelmSim_Calls(VELMSIM_PUT, L"bank") == 2 && VelmSim_Calls(VELMSIM_PUT, nullptr) == 3 &&
              VelmSim_Calls(VELMSIM_GET_METHOD, L"tova_hw_fun21") == 2 && VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr) == 1,
          "control", L"calls counted by name, failures included");

    wchar_t text[128];
    unsigned last = VelmSim_ExecCount() - 1;
    VelmSim_ExecText(last, text, 128);
    DWORD thread = 0;
    int apartment = -2;
    VelmSim_ExecThread(last, &thread, &apartment);
    check(std::wstring(text) == L"tova_hw_fun21 Bank:17=12 Index:17=5", "control", L"exec record text", text);
    check(thread == GetCurrentThreadId() && apartment == APTTYPE_MTA, "control", L"exec record thread and apartment",
          u(apartment));
    wchar_t execPath[128];
    VelmSim_ExecPath(last, execPath, 128);
    check(std::wstring(execPath) == instancePath(), "control", L"exec record path", execPath);
    wchar_t small[8];
    size_t length = VelmSim_ExecText(last, small, 8);
    check(length == 35 && std::wstring(small) == L"tova_hw", "control", L"exec text truncated to the buffer");

    VelmSim_SetRecording(FALSE);
    exec(c, {L"tova_hw_fun28", {{L"Index", U8, L"1"}}});
    unsigned whileOff = VelmSim_ExecCount();
    VelmSim_SetRecording(TRUE);
    check(whileOff == last + 1, "control", L"recording off records nothing");

    std::wstring hugeText(300000, L'0');
    exec(c, {L"tova_hw_fun23", {{L"BankIndexArray", S, hugeText}}});
    check(VelmSim_ExecText(VelmSim_ExecCount() - 1, nullptr, 0) == 65536, "control", L"record texts capped at 65536");

    VelmSim_SetDataArray(L"XYZ");
    std::wstring overridden = read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0000"}}}, L"DataArray");
    VelmSim_SetDataArray(nullptr);
    std::wstring restored = read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0001"}}}, L"DataArray");
    check(overridden == L"XYZ" && restored == L"05", "control", L"DataArray override", overridden + L" " + restored);

    VelmSim_SetInstanceName(L"A\\B\"C");
    std::wstring path = instancePath();
    Connection renamed;
    connect(renamed);
    std::wstring viaNewPath = read(renamed, {L"tova_hw_fun28", {{L"Index", U8, u(0x50)}}}, L"Data");
    check(path == L"VELMHW.InstanceName=\"A\\\\B\\\"C\"" && viaNewPath == L"0x30", "control",
          L"instance name escaped in its path", path + L" " + viaNewPath);
    VelmSim_Reset();
    check(instancePath() == L"VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_0\"", "control",
          L"default instance path", instancePath());
}

void testLiveObjects() {
    VelmSim_Reset();
    long before = VelmSim_LiveObjects();
    {
        Connection c;
        connect(c);
        long connected = VelmSim_LiveObjects() - before;
        read(c, {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}}}, L"Data");
        exec(c, {L"tova_hw_fun22", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}, {L"Data", U8, L"0"}}});
        exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"99"}, {L"Index", U8, L"0"}}});
        long afterCalls = VelmSim_LiveObjects() - before;
        check(connected == 2 && afterCalls == 2, "live", L"only services and class stay after calls",
              u(connected) + L" " + u(afterCalls));
    }
    check(VelmSim_LiveObjects() == before, "live", L"all released", u(VelmSim_LiveObjects()));
}

void testConcurrency(Connection &c) {
    VelmSim_Reset();
    VelmSim_SetDelay(200);
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (unsigned i = 0; i < 100; ++i) {
                unsigned value = (t * 31 + i) & 0xFF;
                exec(c, {L"tova_hw_fun29", {{L"Index", U8, u(0x80 + t)}, {L"Data", U8, u(value)}}});
                if (read(c, {L"tova_hw_fun28", {{L"Index", U8, u(0x80 + t)}}}, L"Data") != hexText(value))
                    ++wrong[t];
            }
            CoUninitialize();
        });
    for (std::thread &t : threads)
        t.join();
    VelmSim_SetDelay(0);
    int total = 0;
    for (int w : wrong)
        total += w;
    check(total == 0 && VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr) == 1600, "threads",
          L"8 threads of round trips with a delay", u(total));
}

void testHugeBurst(Connection &c) {
    const size_t count = 1048576;
    static const wchar_t digits[] = L"0123456789abcdef";
    std::vector<uint8_t> expected(256 * 256);
    std::wstring writes(count * 6, L'0'), reads(count * 4, L'0'), answer(count * 2, L'0');
    auto putHex = [&](std::wstring &text, size_t at, unsigned byte) {
        text[at] = digits[byte >> 4];
        text[at + 1] = digits[byte & 15];
    };
    for (size_t i = 0; i < count; ++i) {
        unsigned bank = i & 0xFF, index = (i >> 8) & 0xFF, data = (i * 7 + (i >> 16)) & 0xFF;
        putHex(writes, i * 6, bank);
        putHex(writes, i * 6 + 2, index);
        putHex(writes, i * 6 + 4, data);
        putHex(reads, i * 4, bank);
        putHex(reads, i * 4 + 2, index);
        expected[bank * 256 + index] = uint8_t(data);
    }
    for (size_t i = 0; i < count; ++i)
        putHex(answer, i * 2, expected[(i & 0xFF) * 256 + ((i >> 8) & 0xFF)]);

    LARGE_INTEGER frequency, start, written, done;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    Outcome w = exec(c, {L"tova_hw_fun26", {{L"BankIndexDataArray", S, writes}}});
    QueryPerformanceCounter(&written);
    std::wstring got = read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, reads}}}, L"DataArray");
    QueryPerformanceCounter(&done);
    auto ms = [&](LARGE_INTEGER from, LARGE_INTEGER to) { return double(to.QuadPart - from.QuadPart) * 1000 / frequency.QuadPart; };
    std::printf("INFO burst of %zu elements: write %.1f ms, read %.1f ms\n", count, ms(start, written), ms(written, done));
    check(w.step == Step::Done && got == answer, "burst", L"1,048,576-element write and read round trip", w.describe());
}

} // namespace

int main() {
    if (!VelmSim_Activate()) {
        std::printf("FAIL activate: no activation context\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
    VelmSim_Reset();
    {
        Connection c;
        Outcome o = connect(c);
        check(o.step == Step::Done, "connect", L"connection sequence", o.describe());
        if (o.step == Step::Done) {
            testInitialContents(c);
            testRoundTrips(c);
            testPutRejections(c);
            testExecRejections(c);
            testFaults();
            testControl(c);
            testLiveObjects();
            testConcurrency(c);
            testHugeBurst(c);
        }
    }
    CoUninitialize();
    std::printf("%s: %d checks, %d failed\n", failures ? "FAIL" : "PASS", checks, failures);
    return failures ? 1 : 0;
}
