// The faults velmsim.dll injects, step by step of the connection and of a
// call, how long each lasts, and the calls it counts by name.
#include "sim/firmware_client.h"

namespace {

// The inherited connection serves the counting test; the fault tests open a new one for each run
// through ConnectAndCall, since many faults hit the connecting itself.
class FirmwareFaults : public ConnectedFirmware {};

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
    // The value is read here and not through OutValue, so that a failing Get gets its own step and
    // a successful one reports its type, VT_NULL included.
    const HRESULT hr = out->Get(outName, 0, &value, nullptr, nullptr);
    if (FAILED(hr)) return {Step::GetOut, hr};
    return {Step::Done, S_OK, value->vt};
}

// One row of the table: the first four fields go to VelmSim_Inject, the next two say what to run,
// and expected is the Outcome of the first run. A null name matches any name. An injected 0 with
// VELMSIM_FAIL leaves the code to the simulator, and the rows expect WBEM_E_FAILED then. The probe
// is borrowed and points to a constant that outlives the table.
struct InjectedFault {
    VelmSimCall call;
    const wchar_t* name;
    VelmSimMode mode;
    HRESULT injected;
    const Call* probe;
    const wchar_t* outName;
    Outcome expected;
};

// A second probe with another out-parameter, because the wrong type depends on the value it
// replaces: Data turns into VT_BSTR, DataArray into VT_I4.
const Call kHwmBurstRead = {L"tova_hw_fun23", {{L"BankIndexArray", S, L"0000"}}};

// A fault of each call and mode, the call that shows it and what it sees.
std::vector<InjectedFault> InjectedFaults()
{
    const HRESULT denied = E_ACCESSDENIED;
    // Some rows expect more than a plain failure. The upper-case method name shows that names
    // match without regard to case. The fault on tova_hw_fun07 must leave a call of tova_hw_fun21
    // alone, so that row ends in Done with VT_UI1. An EMPTY Put of Index reports success and loses
    // the value, so the error appears two steps later as invalid parameters from ExecMethod. An
    // EMPTY Get succeeds too, with VT_NULL.
    return {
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
        {VELMSIM_GET, L"DataArray", VELMSIM_WRONG_TYPE, 0, &kHwmBurstRead, L"DataArray", {Step::Done, S_OK, VT_I4}},
        {VELMSIM_GET,
         L"DataArray",
         VELMSIM_FAIL,
         Wbem(WBEM_E_NOT_FOUND),
         &kHwmBurstRead,
         L"DataArray",
         {Step::GetOut, Wbem(WBEM_E_NOT_FOUND)}},
    };
}

TEST_F(FirmwareFaults, AnInjectedFaultFailsItsStepOnce)
{
    // Indexed by the row's mode, so the order has to follow the VelmSimMode values.
    const char* const modes[] = {"FAIL", "EMPTY", "WRONG_TYPE"};
    for (const InjectedFault& k : InjectedFaults()) {
        VelmSim_Reset();
        // The last argument is how many matching calls fail. With 1, the first run below uses the
        // fault up and the second has to get through to Done.
        VelmSim_Inject(k.call, k.name, k.mode, k.injected, 1);
        const Outcome got = ConnectAndCall(*k.probe, k.outName);
        const Outcome again = ConnectAndCall(*k.probe, k.outName);
        const std::string what =
            "call " + std::to_string(k.call) + " " + (k.name ? Narrow(k.name) : "*") + " " + modes[k.mode];
        // Comparing the descriptions checks step, code and type at once and prints them readably.
        // The EMPTY Get of Data, for example, has to give "Done 0x0 vt 1".
        EXPECT_EQ(got.Describe(), k.expected.Describe()) << what;
        EXPECT_EQ(again.step, Step::Done) << what << ", then " << again.Describe();
    }
}

TEST_F(FirmwareFaults, AFaultForZeroTimesLastsUntilCleared)
{
    // The count of 0 means no limit. Two failing runs tell it apart from a fault that lasts once,
    // and the third shows that clearing ends it.
    VelmSim_Inject(VELMSIM_NEXT, nullptr, VELMSIM_FAIL, 0, 0);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::Next);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::Next);
    VelmSim_ClearFaults();
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::Done);
}

TEST_F(FirmwareFaults, AFaultForTwoTimesFailsTwoCalls)
{
    // Connecting makes no GetMethod call and Exec makes one, then stops when it fails. Each run
    // therefore uses up one of the two faults, and the third run finds none left.
    VelmSim_Inject(VELMSIM_GET_METHOD, nullptr, VELMSIM_FAIL, 0, 2);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::GetMethod);
    EXPECT_EQ(ConnectAndCall(kHwmRead, L"Data").step, Step::GetMethod);
    const Outcome third = ConnectAndCall(kHwmRead, L"Data");
    EXPECT_EQ(third.step, Step::Done) << third.Describe();
}

TEST_F(FirmwareFaults, CountsTheCallsByName)
{
    // The fixture has already connected through c, and those calls were counted too. The reset
    // brings the counts back to zero, while c stays usable for the calls further down.
    VelmSim_Reset();
    {
        Connection fresh;
        // The outcome is not looked at; the counts below are the check.
        Connect(fresh);
        EXPECT_EQ(VelmSim_Calls(VELMSIM_QUERY_CLIENT_SECURITY, nullptr), 2u)
            << "client security asked by the caller and by CoSetProxyBlanket";
        EXPECT_EQ(VelmSim_Calls(VELMSIM_SET_BLANKET, nullptr), 1u);
    }
    // This call runs to its end: one GetMethod, two Puts and one ExecMethod.
    Exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"12"}, {L"Index", U8, L"5"}}});
    // 999 does not fit a CIM_UINT8, so Put fails and Exec returns before ExecMethod. That adds one
    // GetMethod and one Put.
    Exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"999"}}});
    // The lower-case name also finds the calls made with "Bank", one from each Exec.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_PUT, L"bank"), 2u) << "failures included";
    // Bank and Index from the first call and Bank from the second make three; connecting puts
    // nothing.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_PUT, nullptr), 3u);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, L"tova_hw_fun21"), 2u);
    // The second call never got this far, so the count stays at 1.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 1u);
}

}  // namespace
