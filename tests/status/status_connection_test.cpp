// The status a failed connection gives: the first call's, and the same for
// every later call on any thread, threaded ones included. Each TEST is a
// process of its own: the library connects once per process.
#include "support/last_status.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <wbemcli.h>

#include <string>
#include <thread>

namespace {

// Unsigned, like Status::hr, so the two compare without a sign conversion.
constexpr uint32_t kFailed = WBEM_E_FAILED;  // what an injected failure with HRESULT 0 returns
constexpr uint32_t kNoHresult = 0;

// One row of the table: where the connection is made to fail and the status that must come of it.
struct ConnectionPoint {
    VelmSimCall call;
    const wchar_t* name;
    VelmSimMode mode;
    HRESULT hr;     // injected; 0: WBEM_E_FAILED
    unsigned skip;  // matching calls that still succeed first (1: the open step's)
    Status expected;
};

// Has to be the first use of the library in its process, because the outcome of the single
// connection attempt is what gets checked. The same outcome is then looked for by four routes: the
// probe, a plain read, a threaded read and an oversized threaded burst.
void ExpectConnectionStatus(const ConnectionPoint& point)
{
    // The injection must be in place before the probe on the next line, which makes the connection
    // attempt. A failed assertion leaves just this helper, which is enough as the tests do nothing
    // after it.
    ASSERT_TRUE(VelmSim_InjectAfter(point.call, point.name, point.mode, point.hr, point.skip, 0));
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(LastStatus(), point.expected) << "the first call";
    uint8_t data = 0;
    EXPECT_FALSE(read_ec(0x50, &data));
    EXPECT_EQ(LastStatus(), point.expected) << "a later plain call";
    std::thread([&] {
        // The status belongs to a thread: this one still reads OK although the main thread has
        // already seen the failure.
        EXPECT_EQ(LastStatus().status, VELM_WMI_STATUS_OK) << "a thread that made no call";
        EXPECT_FALSE(read_hwm_thread(0, 0x20, &data));
        EXPECT_EQ(LastStatus(), point.expected) << "a threaded call from another thread";
        const uint8_t bytes[1] = {};
        // At six hex digits an entry this count needs 2,147,483,652 characters, just over 2^31.
        // The one-byte arrays show that nothing may be read from them, and the expected status
        // shows that the failed connection takes precedence over the excessive length.
        EXPECT_FALSE(burst_write_ec_thread(bytes, bytes, 357'913'942, bytes));
        EXPECT_EQ(LastStatus(), point.expected) << "a threaded burst too long, after the failed connection";
    }).join();
}

// The expected lines are compared character for character, so the digit at the end belongs to
// them.
const std::string kCoCreateLine = "[VELMWMIManager] [ConnectToServer] CoCreateInstance failed3";
const std::string kConnectLine = "[VELMWMIManager] [ConnectToServer] ConnectServer failed1";

}  // namespace

// One process per row.
TEST(StatusOfConnection, Locator)
{
    ExpectConnectionStatus(
        {VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_FAIL, 0, 0, {VELM_WMI_STATUS_COM_SETUP, kFailed, kCoCreateLine}});
}
TEST(StatusOfConnection, LocatorThatIsNull)
{
    // VELMSIM_EMPTY reports no error but hands back no object, so the status has a value of its
    // own and the HRESULT stays 0.
    ExpectConnectionStatus(
        {VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_EMPTY, 0, 0, {VELM_WMI_STATUS_NULL_OBJECT, kNoHresult, ""}});
}
TEST(StatusOfConnection, ConnectServer)
{
    ExpectConnectionStatus(
        {VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, 0, {VELM_WMI_STATUS_CONNECT, kFailed, kConnectLine}});
}
TEST(StatusOfConnection, ConnectServerDenied)
{
    // Same failing call and same line as in the test above; the HRESULT alone turns CONNECT into
    // ACCESS_DENIED.
    ExpectConnectionStatus({VELMSIM_CONNECT_SERVER,
                            nullptr,
                            VELMSIM_FAIL,
                            HRESULT(WBEM_E_ACCESS_DENIED),
                            0,
                            {VELM_WMI_STATUS_ACCESS_DENIED, uint32_t(WBEM_E_ACCESS_DENIED), kConnectLine}});
}
TEST(StatusOfConnection, ClientSecurity)
{
    // The security steps that follow ConnectServer still count as connecting: the status is
    // CONNECT, and the line tells which step failed.
    ExpectConnectionStatus(
        {VELMSIM_QUERY_CLIENT_SECURITY,
         nullptr,
         VELMSIM_FAIL,
         0,
         0,
         {VELM_WMI_STATUS_CONNECT, kFailed, "[VELMWMIManager] [ConnectToServer] QueryInterface failed2"}});
}
TEST(StatusOfConnection, SecurityBlanket)
{
    ExpectConnectionStatus(
        {VELMSIM_SET_BLANKET,
         nullptr,
         VELMSIM_FAIL,
         0,
         0,
         {VELM_WMI_STATUS_CONNECT, kFailed, "[VELMWMIManager] [ConnectToServer] CoSetProxyBlanket failed."}});
}
TEST(StatusOfConnection, Enumeration)
{
    // With skip 0 the first enumeration fails, the one made by CheckACPIInterface. From this step
    // on the status is NO_INTERFACE instead of CONNECT.
    ExpectConnectionStatus(
        {VELMSIM_CREATE_INSTANCE_ENUM,
         nullptr,
         VELMSIM_FAIL,
         0,
         0,
         {VELM_WMI_STATUS_NO_INTERFACE, kFailed, "[VELMWMIManager] [CheckACPIInterface] CreateInstanceEnum failed."}});
}
TEST(StatusOfConnection, EnumeratorNext)
{
    ExpectConnectionStatus(
        {VELMSIM_NEXT,
         nullptr,
         VELMSIM_FAIL,
         0,
         0,
         {VELM_WMI_STATUS_NO_INTERFACE, kFailed, "[VELMWMIManager] [CheckACPIInterface] Next enumerator failed."}});
}
TEST(StatusOfConnection, NoInstance)
{
    // An enumeration that ends without an instance is not a COM error, so the HRESULT is 0 here,
    // against kFailed when Next itself fails.
    ExpectConnectionStatus(
        {VELMSIM_NEXT,
         nullptr,
         VELMSIM_EMPTY,
         0,
         0,
         {VELM_WMI_STATUS_NO_INTERFACE, kNoHresult, "[VELMWMIManager] [CheckACPIInterface] no instance found."}});
}
TEST(StatusOfConnection, InstanceName)
{
    // The name limits the injection to reads of this one property.
    ExpectConnectionStatus(
        {VELMSIM_GET,
         L"InstanceName",
         VELMSIM_FAIL,
         0,
         0,
         {VELM_WMI_STATUS_NO_INTERFACE, kFailed, "[VELMWMIManager] [CheckACPIInterface] Get instance failed."}});
}
TEST(StatusOfConnection, OpenStepEnumerationWritesNoLine)
{
    // Skip 1 lets the enumeration of CheckACPIInterface succeed and fails the second one, made by
    // the open step.
    ExpectConnectionStatus(
        {VELMSIM_CREATE_INSTANCE_ENUM, nullptr, VELMSIM_FAIL, 0, 1, {VELM_WMI_STATUS_NO_INTERFACE, kFailed, ""}});
}
TEST(StatusOfConnection, OpenStepInstanceNameNotText)
{
    // The first read of the name succeeds in CheckACPIInterface. The second one, in OpenWMI,
    // reports success without usable text, hence a failure with HRESULT 0.
    ExpectConnectionStatus(
        {VELMSIM_GET,
         L"InstanceName",
         VELMSIM_EMPTY,
         0,
         1,
         {VELM_WMI_STATUS_NO_INTERFACE, kNoHresult, "[VELMWMIManager] [OpenWMI] Get instance failed."}});
}
TEST(StatusOfConnection, ClassDefinition)
{
    ExpectConnectionStatus(
        {VELMSIM_GET_OBJECT, nullptr, VELMSIM_FAIL, 0, 0, {VELM_WMI_STATUS_NO_INTERFACE, kFailed, ""}});
}
TEST(StatusOfConnection, ClassWithoutTheProbedMethod)
{
    // Failing the lookup of this single method is enough for the whole interface to count as
    // absent.
    ExpectConnectionStatus({VELMSIM_GET_METHOD,
                            L"tova_hw_fun23",
                            VELMSIM_FAIL,
                            0,
                            0,
                            {VELM_WMI_STATUS_NO_INTERFACE, kFailed, "[VELMWMIManager] [OpenWMI] GetMethod failed."}});
}

TEST(StatusOfConnection, FirstCallFromASingleThreadedApartment)
{
    // The thread is now in a single-threaded apartment, so a later request for the multithreaded
    // one on it fails with RPC_E_CHANGED_MODE, the 0x80010106 in the line below.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    const Status apartment{VELM_WMI_STATUS_APARTMENT, uint32_t(RPC_E_CHANGED_MODE),
                           "[VELMWMIManager][CheckSupport] CoInitializeEx failed HRESULT= 0x80010106"};
    uint8_t data = 0x5A;
    // A worker of its own could have joined the multithreaded apartment; the failure shows that
    // even a threaded export connects on its caller's thread.
    EXPECT_FALSE(read_sio_thread(0x0B, 0x20, &data));
    EXPECT_EQ(LastStatus(), apartment) << "the first call, threaded";
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(LastStatus(), apartment) << "the probe afterwards";
}

TEST(StatusOfConnection, ASuccessfulCallClearsTheStatus)
{
    uint8_t data = 0;
    // The first library call of the process, so it makes the connection itself, with no probe
    // before it.
    EXPECT_TRUE(read_ec(0x50, &data));
    EXPECT_EQ(LastStatus(), (Status{VELM_WMI_STATUS_OK, kNoHresult, ""}));
    // Nothing of it is written when not wanted.
    EXPECT_EQ(velm_wmi_last_status(nullptr, nullptr, 0), VELM_WMI_STATUS_OK);
}
