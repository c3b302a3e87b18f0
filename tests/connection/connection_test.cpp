// The connection made by the first call of a process, its lines, and what
// every failure point leaves behind. Each TEST is a process of its own.
#include "support/debug_lines.h"
#include "support/sim_records.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// The lines of a complete connection, in the order they are written. A failed connection shows a
// leading part of this list, possibly empty, and in most cases one line naming the step that
// failed.
const std::string kConnected = "[VELMWMIManager] [ConnectToServer] successfully.";
const std::string kInstanceFound = "[VELMWMIManager] [CheckACPIInterface] successfully.";
const std::string kSupported = "[VELMWMIManager] [CheckSupport] successfully.";
const std::string kOpened = "[VELMWMIManager] [OpenWMI] successfully.";

// Adds up the simulator's counters over every kind of call. Equal totals before and after some
// code show that it made no counted call of whatever kind.
unsigned AllCalls()
{
    unsigned total = 0;
    for (int call = 0; call < VELMSIM_CALL_COUNT; ++call) total += VelmSim_Calls(VelmSimCall(call), nullptr);
    return total;
}

// After a failed connection: everything reports false, nothing runs again.
void ExpectFinallyUnsupported()
{
    // Needs the lines of the failed connection to be taken already: the check for no lines below
    // covers just the calls made here.
    const unsigned calls = AllCalls();
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_FALSE(read_smbus_byte(0, 0, 0, 0));
    EXPECT_FALSE(write_smbus_block(0, 0, 0, 0, 0));
    // A recognisable value, so that the check after the failed read shows the caller's byte was
    // not written, not even with zero.
    uint8_t data = 0xA5;
    EXPECT_FALSE(read_ec(0x10, &data));
    EXPECT_EQ(data, 0xA5);
    EXPECT_EQ(DebugLines::Take(), Lines{});
    EXPECT_EQ(AllCalls(), calls);
}

// One way to break the connection: the simulated call to hit, narrowed by name where one is given,
// how it misbehaves, and the exact lines the first library call then writes.
struct FailurePoint {
    VelmSimCall call;
    const wchar_t* name;
    VelmSimMode mode;
    unsigned skip;  // matching calls that still succeed first
    Lines lines;
};

// The fault has to be armed before the first library call, because that call makes the connection.
// No firmware method may have been executed by then, whichever step fails.
void ExpectConnectionFails(const FailurePoint& point)
{
    VelmSim_InjectAfter(point.call, point.name, point.mode, 0, point.skip, 0);
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), point.lines);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 0u);
    ExpectFinallyUnsupported();
}

}  // namespace

TEST(Connection, FirstCallConnectsOnceAndLaterCallsOnlyReport)
{
    EXPECT_TRUE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), (Lines{kConnected, kInstanceFound, kSupported, kOpened}));
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CREATE_LOCATOR, nullptr), 1u);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CONNECT_SERVER, nullptr), 1u);  // the open step does not connect again
    // The open step looks this method up in the class definition as its probe; kProbedMethod below
    // makes the same lookup fail.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, L"tova_hw_fun23"), 1u);

    // The total is taken after the connection, so equality below means that the second call
    // answers from the stored result.
    const unsigned calls = AllCalls();
    EXPECT_TRUE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), Lines{});
    EXPECT_EQ(AllCalls(), calls);
}

// Whatever else the connection created on the way, such as the locator or an enumerator, must be
// released when the first call returns, or the count of live objects would be higher.
TEST(Connection, KeepsOnlyTheServicesAndTheClassDefinition)
{
    ASSERT_TRUE(IsSupportVELMWMI());
    EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects);
}

TEST(Connection, SmbusEntryPointsAnswerSupportAndTwoOfThemLog)
{
    ASSERT_TRUE(IsSupportVELMWMI());
    // Drops the four connection lines, so that the later check sees just what the SMBus exports
    // write.
    DebugLines::Clear();
    const unsigned calls = AllCalls();
    EXPECT_TRUE(read_smbus_byte(1, 2, 3, 4));
    EXPECT_TRUE(write_smbus_byte(1, 2, 3, 4));
    EXPECT_TRUE(read_smbus_word(1, 2, 3, 4));
    EXPECT_TRUE(write_smbus_word(1, 2, 3, 4));
    EXPECT_TRUE(read_smbus_block(1, 2, 3, 4));
    EXPECT_TRUE(write_smbus_block(1, 2, 3, 4, 5));
    EXPECT_EQ(DebugLines::Take(), (Lines{"read_smbus_byte", "write_smbus_byte"}));
    EXPECT_EQ(AllCalls(), calls);
}

// One process per failure point, the table rows below.
const FailurePoint kCreateLocator{
    VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_FAIL, 0, {"[VELMWMIManager] [ConnectToServer] CoCreateInstance failed3"}};
// kConnected is missing here and in the two rows after it: that line is written after the proxy
// blanket is set, not as soon as ConnectServer returns.
const FailurePoint kConnectServer{
    VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, {"[VELMWMIManager] [ConnectToServer] ConnectServer failed1"}};
const FailurePoint kClientSecurity{VELMSIM_QUERY_CLIENT_SECURITY,
                                   nullptr,
                                   VELMSIM_FAIL,
                                   0,
                                   {"[VELMWMIManager] [ConnectToServer] QueryInterface failed2"}};
const FailurePoint kBlanket{
    VELMSIM_SET_BLANKET, nullptr, VELMSIM_FAIL, 0, {"[VELMWMIManager] [ConnectToServer] CoSetProxyBlanket failed."}};
const FailurePoint kEnumeration{VELMSIM_CREATE_INSTANCE_ENUM,
                                nullptr,
                                VELMSIM_FAIL,
                                0,
                                {kConnected, "[VELMWMIManager] [CheckACPIInterface] CreateInstanceEnum failed."}};
const FailurePoint kNext{VELMSIM_NEXT,
                         nullptr,
                         VELMSIM_FAIL,
                         0,
                         {kConnected, "[VELMWMIManager] [CheckACPIInterface] Next enumerator failed."}};
// Same call as kNext, but it succeeds and delivers nothing. The two cases are told apart by their
// lines.
const FailurePoint kNoInstance{
    VELMSIM_NEXT, nullptr, VELMSIM_EMPTY, 0, {kConnected, "[VELMWMIManager] [CheckACPIInterface] no instance found."}};
// The name limits the fault to reads of this one property.
const FailurePoint kInstanceName{VELMSIM_GET,
                                 L"InstanceName",
                                 VELMSIM_FAIL,
                                 0,
                                 {kConnected, "[VELMWMIManager] [CheckACPIInterface] Get instance failed."}};
// The check step and the open step each enumerate the instances. Skipping one matching call lets
// the check step pass and hits the open step, which gives up here without a line of its own.
const FailurePoint kOpenEnumeration{
    VELMSIM_CREATE_INSTANCE_ENUM, nullptr, VELMSIM_FAIL, 1, {kConnected, kInstanceFound, kSupported}};
const FailurePoint kOpenNoInstance{VELMSIM_NEXT, nullptr, VELMSIM_EMPTY, 1, {kConnected, kInstanceFound, kSupported}};
const FailurePoint kOpenInstanceName{VELMSIM_GET,
                                     L"InstanceName",
                                     VELMSIM_FAIL,
                                     1,
                                     {kConnected, kInstanceFound, kSupported,
                                      "[VELMWMIManager] [OpenWMI] Get instance failed."}};
// Here the read itself succeeds but yields no text. It must end like a failed read, with the same
// line, before a path is built from the value.
const FailurePoint kOpenInstanceNameNotText{VELMSIM_GET,
                                            L"InstanceName",
                                            VELMSIM_EMPTY,
                                            1,
                                            {kConnected, kInstanceFound, kSupported,
                                             "[VELMWMIManager] [OpenWMI] Get instance failed."}};
// Nothing is skipped, yet the first three lines appear: the class definition is first fetched in
// the open step.
const FailurePoint kClassDefinition{
    VELMSIM_GET_OBJECT, nullptr, VELMSIM_FAIL, 0, {kConnected, kInstanceFound, kSupported}};
const FailurePoint kProbedMethod{VELMSIM_GET_METHOD,
                                 L"tova_hw_fun23",
                                 VELMSIM_FAIL,
                                 0,
                                 {kConnected, kInstanceFound, kSupported,
                                  "[VELMWMIManager] [OpenWMI] GetMethod failed."}};

// The rows cannot share a test in a loop: a failed connection is final for its process, so a
// second row would find no connection attempt left to break.
TEST(ConnectionFailure, CoCreateInstance)
{
    ExpectConnectionFails(kCreateLocator);
}
TEST(ConnectionFailure, ConnectServer)
{
    ExpectConnectionFails(kConnectServer);
}
TEST(ConnectionFailure, ClientSecurityInterface)
{
    ExpectConnectionFails(kClientSecurity);
}
TEST(ConnectionFailure, ProxyBlanket)
{
    ExpectConnectionFails(kBlanket);
}
TEST(ConnectionFailure, InstanceEnumeration)
{
    ExpectConnectionFails(kEnumeration);
}
TEST(ConnectionFailure, EnumeratorNext)
{
    ExpectConnectionFails(kNext);
}
TEST(ConnectionFailure, NoInstance)
{
    ExpectConnectionFails(kNoInstance);
}
TEST(ConnectionFailure, InstanceName)
{
    ExpectConnectionFails(kInstanceName);
}
TEST(ConnectionFailure, OpenStepEnumeration)
{
    ExpectConnectionFails(kOpenEnumeration);
}
TEST(ConnectionFailure, OpenStepNoInstance)
{
    ExpectConnectionFails(kOpenNoInstance);
}
TEST(ConnectionFailure, OpenStepInstanceName)
{
    ExpectConnectionFails(kOpenInstanceName);
}
TEST(ConnectionFailure, OpenStepInstanceNameNotText)
{
    ExpectConnectionFails(kOpenInstanceNameNotText);
}
TEST(ConnectionFailure, ClassDefinition)
{
    ExpectConnectionFails(kClassDefinition);
}
TEST(ConnectionFailure, ClassWithoutProbedMethod)
{
    ExpectConnectionFails(kProbedMethod);
}

// The library asks for the multithreaded apartment on the calling thread. COM refuses to change an
// apartment already chosen and returns 0x80010106, RPC_E_CHANGED_MODE, so the attempt ends before
// a locator is created.
TEST(Connection, HostThreadInSingleThreadedApartmentFails)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), Lines{"[VELMWMIManager][CheckSupport] CoInitializeEx failed HRESULT= 0x80010106"});
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CREATE_LOCATOR, nullptr), 0u);
    ExpectFinallyUnsupported();
}

// COM answers a repeated request for the same apartment with S_FALSE, not S_OK. The library has to
// take that as success too.
TEST(Connection, HostThreadAlreadyInTheMultithreadedApartment)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_TRUE(IsSupportVELMWMI());
}

// COM accepts process-wide security once per process; a later CoInitializeSecurity returns
// RPC_E_TOO_LATE. A host that came first must not cost the library its connection.
TEST(Connection, HostThatSetProcessSecurityItself)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IDENTIFY,
                                   nullptr, EOAC_NONE, nullptr),
              S_OK);
    EXPECT_TRUE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), (Lines{kConnected, kInstanceFound, kSupported, kOpened}));
}

TEST(Connection, EightThreadsMakingTheFirstCallShareOneConnection)
{
    // Manual reset, so one SetEvent releases all eight waiting threads together; an auto-reset
    // event would let a single one through.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Sized before the threads start, because each thread keeps a reference to its element. The -1
    // marks a thread that never stored an answer.
    std::vector<int> outcomes(8, -1);
    std::vector<std::thread> threads;
    for (int& outcome : outcomes) {
        threads.emplace_back([&outcome, start] {
            WaitForSingleObject(start, INFINITE);
            outcome = IsSupportVELMWMI();
        });
    }
    SetEvent(start);
    for (std::thread& thread : threads) thread.join();
    CloseHandle(start);

    EXPECT_EQ(outcomes, std::vector<int>(8, 1));
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CONNECT_SERVER, nullptr), 1u);
    EXPECT_EQ(DebugLines::Take(), (Lines{kConnected, kInstanceFound, kSupported, kOpened}));
}

TEST(Connection, RetriesAfterAnAbandonedConstruction)
{
    // A locator that comes back null raises inside the construction; the
    // export reports false and the next call builds the accessor again.
    VelmSim_Inject(VELMSIM_CREATE_LOCATOR, nullptr, VELMSIM_EMPTY, 0, 1);
    // Unlike the failure points above, this outcome is not kept. The fault is armed for one hit,
    // so the next call can succeed.
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), Lines{});

    EXPECT_TRUE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), (Lines{kConnected, kInstanceFound, kSupported, kOpened}));
    // The abandoned attempt stopped at the locator, so the retry makes the only ConnectServer
    // call.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CONNECT_SERVER, nullptr), 1u);
    uint8_t data = 0;
    EXPECT_TRUE(read_ec(0x00, &data));
}

TEST(Connection, RetryAfterTheConnectionWasMadeUsesThatConnection)
{
    // An enumerator that comes back null raises after ConnectServer
    // succeeded; the new manager of the retry works on that connection.
    VelmSim_Inject(VELMSIM_CREATE_INSTANCE_ENUM, nullptr, VELMSIM_EMPTY, 0, 1);
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), Lines{kConnected});

    EXPECT_TRUE(IsSupportVELMWMI());
    // kConnected is absent: the retry starts at the instance check, and the ConnectServer count
    // stays at one.
    EXPECT_EQ(DebugLines::Take(), (Lines{kInstanceFound, kSupported, kOpened}));
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CONNECT_SERVER, nullptr), 1u);
    uint8_t data = 0;
    EXPECT_TRUE(read_ec(0x00, &data));
}

// The object path of every request names the one instance, escaped.
void ExpectObjectPath(const wchar_t* instanceName, const std::string& path)
{
    // Must come before the first library call, since the name is read while connecting.
    VelmSim_SetInstanceName(instanceName);
    ASSERT_TRUE(IsSupportVELMWMI());
    uint8_t data = 0;
    ASSERT_TRUE(read_ec(0x00, &data));
    // Exactly one request has run, so record 0 is the one made by this read.
    ASSERT_EQ(VelmSim_ExecCount(), 1u);
    EXPECT_EQ(ExecPath(0), path);
}

TEST(ObjectPath, BackslashesAreDoubled)
{
    // The wide literal holds single backslashes; the raw string shows the two that each becomes.
    ExpectObjectPath(L"ACPI\\PNP0C14\\VELM_0", R"(VELMHW.InstanceName="ACPI\\PNP0C14\\VELM_0")");
}

TEST(ObjectPath, DoubleQuotesAreEscaped)
{
    // An unescaped quote would end the quoted value early and leave the rest of the name outside
    // it.
    ExpectObjectPath(LR"(VELM" OR "0)", R"(VELMHW.InstanceName="VELM\" OR \"0")");
}

TEST(ObjectPath, LongestNameThatFits)
{
    // 259 characters of path: the escaped name takes 237 of them.
    const std::wstring name = std::wstring(118, L'\\') + L"A";
    // 118 backslashes double to 236 and the A makes 237. The 21 characters up to the opening quote
    // and the closing quote add 22, which gives 259.
    ExpectObjectPath(name.c_str(), "VELMHW.InstanceName=\"" + std::string(236, '\\') + "A\"");
}

TEST(ObjectPath, NameTooLongFailsTheOpenStep)
{
    // One backslash more than above in place of the A: 238 escaped characters and 22 around them
    // make 260, one over the limit. The connection then fails for good instead of using a
    // shortened path.
    VelmSim_SetInstanceName(std::wstring(119, L'\\').c_str());
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(),
              (Lines{kConnected, kInstanceFound, kSupported, "[VELMWMIManager] [OpenWMI] instance name too long."}));
    ExpectFinallyUnsupported();
}
