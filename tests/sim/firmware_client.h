// A client of velmsim.dll through real ole32, the way VELM_WMI.dll talks to
// it: the connection sequence, one firmware call and its out-parameters,
// step by step, for the firmware tests.
#pragma once

#include "support/sim_records.h"
#include "velmsim.h"
#include "wbem/com_resources.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <wbemidl.h>

#include <cstdio>
#include <string>
#include <vector>

using velmsim::Bstr;
using velmsim::ComRef;
using velmsim::Variant;

// WMI's status codes are an unsigned enum; HRESULTs are signed.
constexpr HRESULT Wbem(WBEMSTATUS status)
{
    // The cast keeps the bits and turns codes from 0x80000000 up into negative HRESULTs, which is
    // what FAILED tests for. WBEM_E_FAILED, 0x80041001, therefore counts as a failure.
    return HRESULT(status);
}

inline std::string HexText(unsigned long long value)
{
    // The longest text is "0x", 16 digits and the terminator, 19 characters, so 24 hold any 64-bit
    // value.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

inline std::wstring WideHex(unsigned long long value)
{
    const std::string text = HexText(value);
    // Widening char by char is enough because the text is plain ASCII.
    return std::wstring(text.begin(), text.end());
}

inline std::wstring Decimal(unsigned long long value)
{
    return std::to_wstring(value);
}

inline std::wstring WideInstancePath()
{
    wchar_t path[512];
    VelmSim_InstancePath(path, 512);
    return path;
}

// An argument's value is text whatever its CIM type; Exec passes that type beside the text. The
// name is a borrowed pointer and has to outlive the Arg, as a literal does.
struct Arg {
    const wchar_t* name;
    CIMTYPE type;
    std::wstring text;
};

// A connection as the library holds it: services and the class definition.
struct Connection {
    // Connect fills services first and hwClass last, so after a failed Connect services may be set
    // while hwClass is still empty.
    ComRef<IWbemServices> services;
    ComRef<IWbemClassObject> hwClass;
};

// Every step of connecting and of one firmware call, in the library's order.
enum class Step {
    // The values index kStepNames, so a new step goes at the same place in both lists.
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

// The defaults mean success: returning {} gives Done, S_OK and VT_EMPTY, and a {step, hr} pair
// leaves outType at VT_EMPTY.
struct Outcome {
    Step step = Step::Done;  // the first step that failed or came back empty
    HRESULT hr = S_OK;
    VARTYPE outType = VT_EMPTY;  // of the out-parameter, when all steps passed
    std::string Describe() const
    {
        // ULONG drops the sign before the value widens to 64 bits; without it 0x80041001 would
        // print as 0xFFFFFFFF80041001. An enumeration that ends at once reads "Next 0x1 vt 0".
        return std::string(kStepNames[int(step)]) + " " + HexText(ULONG(hr)) + " vt " + std::to_string(outType);
    }
};

inline Outcome Connect(Connection& c)
{
    ComRef<IWbemLocator> locator;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(locator.Put()));
    // A call that succeeds but hands back no object also stops here, so an Outcome can name a
    // failed step and still carry S_OK. The later steps that return objects follow the same rule.
    if (FAILED(hr) || !locator) return {Step::CreateLocator, hr};
    Bstr ns(L"root\\WMI");
    hr = locator->ConnectServer(ns.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, c.services.Put());
    if (FAILED(hr) || !c.services) return {Step::ConnectServer, hr};
    ComRef<IClientSecurity> security;
    // The interface is not used afterwards. The query is a step of its own, which a fault can hit,
    // and CoSetProxyBlanket makes the same query again for itself.
    hr = c.services->QueryInterface(IID_IClientSecurity, reinterpret_cast<void**>(security.Put()));
    if (FAILED(hr)) return {Step::QueryClientSecurity, hr};
    // The blanket belongs to this one services proxy and has to be set before the calls that go
    // through it.
    hr = CoSetProxyBlanket(c.services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) return {Step::SetBlanket, hr};
    ComRef<IEnumWbemClassObject> instances;
    Bstr className(L"VELMHW");
    // With this flag the call returns before the result is ready, so an error of the enumeration
    // may first show in Next, which waits for it without a time limit.
    hr = c.services->CreateInstanceEnum(className.Get(), WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, instances.Put());
    if (FAILED(hr) || !instances) return {Step::CreateInstanceEnum, hr};
    ComRef<IWbemClassObject> instance;
    ULONG returned = 0;
    hr = instances->Next(WBEM_INFINITE, 1, instance.Put(), &returned);
    // The test is against S_OK, not FAILED: an enumeration with no instance returns S_FALSE, which
    // is a success code and would pass.
    if (hr != S_OK || !instance || returned != 1) return {Step::Next, hr};
    Variant name;
    hr = instance->Get(L"InstanceName", 0, &name, nullptr, nullptr);
    // The name has to be a string but is then dropped; Exec addresses the instance by the path the
    // simulator gives.
    if (FAILED(hr) || name->vt != VT_BSTR) return {Step::GetInstanceName, hr};
    // GetMethod works on a class definition and not on an instance, so the class is fetched
    // separately and kept for Exec.
    hr = c.services->GetObject(className.Get(), 0, nullptr, c.hwClass.Put(), nullptr);
    if (FAILED(hr) || !c.hwClass) return {Step::GetObject, hr};
    return {};
}

struct Call {
    const wchar_t* method;
    std::vector<Arg> args;
};

// One firmware call; out receives the out-parameters when asked for.
inline Outcome Exec(Connection& c, const Call& call, ComRef<IWbemClassObject>* out = nullptr,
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
        // release() gives up the temporary's ownership, so the string the variant now points to is
        // not freed at the end of this statement.
        value->bstrVal = Bstr(arg.text).release();
        hr = in->Put(arg.name, 0, &value, arg.type);
        if (FAILED(hr)) return {Step::Put, hr};
    }
    Bstr objectPath(path), method(call.method);
    ComRef<IWbemClassObject> result;
    // A null out-pointer tells the call that the caller does not want the out-parameters.
    hr = c.services->ExecMethod(objectPath.Get(), method.Get(), 0, nullptr, in.Get(), out ? result.Put() : nullptr,
                                nullptr);
    if (FAILED(hr)) return {Step::ExecMethod, hr};
    if (out) {
        // Success without an out-object counts as a failed ExecMethod with S_OK. A caller that
        // passed no out never sees this case.
        if (!result) return {Step::ExecMethod, hr};
        *out = std::move(result);
    }
    return {};
}

// An out-parameter as text: numbers in hex, strings as they are.
inline std::wstring OutValue(IWbemClassObject* out, const wchar_t* name)
{
    Variant value;
    // Angle brackets mark text that is not a value, here and in Read, so a failed read cannot pass
    // for a number in a comparison.
    if (FAILED(out->Get(name, 0, &value, nullptr, nullptr))) return L"<missing>";
    switch (value->vt) {
    case VT_UI1:
        return WideHex(value->bVal);
    case VT_I4:
        // WMI hands 16-bit and 32-bit unsigned values over as VT_I4; ULONG keeps one with its top
        // bit set from being sign-extended.
        return WideHex(ULONG(value->lVal));
    case VT_BSTR:
        return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
    default:
        return L"<vt " + Decimal(value->vt) + L">";
    }
}

inline std::wstring Read(Connection& c, const Call& call, const wchar_t* outName)
{
    ComRef<IWbemClassObject> out;
    const Outcome o = Exec(c, call, &out);
    // The failure becomes the returned text, such as "<GetMethod 0x80041002 vt 0>", so a failed
    // comparison shows the step that broke.
    if (o.step != Step::Done) {
        const std::string failure = o.Describe();
        return L"<" + std::wstring(failure.begin(), failure.end()) + L">";
    }
    return OutValue(out.Get(), outName);
}

const CIMTYPE U8 = CIM_UINT8, U16 = CIM_UINT16, U32 = CIM_UINT32, S = CIM_STRING;

// A read of the hardware monitor's first register.
const Call kHwmRead = {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}}};

// Every test starts from the initial board with a connection of its own.
class ConnectedFirmware : public testing::Test {
protected:
    void SetUp() override
    {
        VelmSim_Reset();
        const Outcome o = Connect(c);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-made
        // connection.
        ASSERT_EQ(o.step, Step::Done) << "the connection sequence: " << o.Describe();
    }

    Connection c;
};
