// The status of each call's failure points, over one working connection:
// the method's preparation and run, its outputs, a burst's answer and
// length, the threaded path's worker; and the next good call clearing it.
#include "support/last_status.h"
#include "support/sim_records.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <wbemcli.h>

#include <functional>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kFailed = WBEM_E_FAILED;  // what an injected failure with HRESULT 0 returns
// For failures that no COM call reported: a missing object, an empty or mistyped value, a short
// text, or a count refused before any call.
constexpr uint32_t kNoHresult = 0;
// What a good call must leave behind. All three parts are compared, so an HRESULT or line
// surviving from an earlier failure is caught.
const Status kOk{VELM_WMI_STATUS_OK, kNoHresult, ""};

// Shared arguments and outputs at namespace scope, so the lambdas in the table need no captures.
// The arrays hold four entries, the count the ordinary burst rows pass, and data serves as source
// for writes and as destination for reads.
uint8_t banks[4] = {0, 0, 0, 0};
uint8_t indexes[4] = {0x20, 0x21, 0x28, 0x29};
uint8_t data[4] = {};
uint8_t value = 0;
uint32_t word = 0, other = 0, third = 0, fourth = 0;

// One failure point: inject arranges the failure, call runs the export that meets it, and expected
// is the status it must leave. Where the point can be undone, the same call is run again and must
// succeed.
struct CallPoint {
    const char* what;
    std::function<void()> inject;
    std::function<bool()> call;
    Status expected;
};

// Returns a function instead of injecting at once, because the table is built before any test runs
// and the faults must come one at a time. The name is captured as a pointer, so it has to be a
// literal or live as long. A failed ASSERT leaves just this lambda; the test's loop goes on.
std::function<void()> Inject(VelmSimCall call, const wchar_t* name, VelmSimMode mode, HRESULT hr = 0)
{
    return [=] { ASSERT_TRUE(VelmSim_Inject(call, name, mode, hr, 0)) << "inject for " << Narrow(name); };
}

// The read's and write's failure lines, as the operations write them.
std::string Line(const char* tag, const char* text = " ExecMethod failed.")
{
    return std::string("[VELMWMIManager] [") + tag + "]" + text;
}

// The line is filled in where ExecMethod itself failed and is empty elsewhere. A failing COM call
// supplies an HRESULT, so a failed Get and an empty one share BAD_OUTPUT but differ in it.
// E_ACCESSDENIED from ExecMethod gets a status of its own. The short text "2a2b2c" covers three of
// the four entries asked for. The two oversized counts are passed with four-entry arrays, so the
// refusal must come before the arrays are read.
const CallPoint kCallPoints[] = {
    {"GetMethod",
     Inject(VELMSIM_GET_METHOD, L"read_ec", VELMSIM_FAIL),
     [] { return read_ec(0x50, &value); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, ""}},
    {"SpawnInstance",
     Inject(VELMSIM_SPAWN_INSTANCE, L"write_hwm", VELMSIM_FAIL),
     [] { return write_hwm(0, 0x20, 1); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, ""}},
    {"Put",
     Inject(VELMSIM_PUT, L"LDN", VELMSIM_FAIL),
     [] { return write_sio(0x0B, 0x20, 1); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, ""}},
    {"ExecMethod",
     Inject(VELMSIM_EXEC_METHOD, L"read_io_byte", VELMSIM_FAIL),
     [] { return read_io_byte(0x80, &value); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, Line("ReadIO_BYTE")}},
    {"ExecMethod denied",
     Inject(VELMSIM_EXEC_METHOD, L"write_pci", VELMSIM_FAIL, E_ACCESSDENIED),
     [] { return write_pci(0, 0, 0, 0x40, 4, 1); },
     {VELM_WMI_STATUS_ACCESS_DENIED, uint32_t(E_ACCESSDENIED), Line("WritePCI", "ExecMethod failed.")}},
    {"no out-parameter object",
     Inject(VELMSIM_EXEC_METHOD, L"read_msr", VELMSIM_EMPTY),
     [] { return read_msr(0x10, &word, &other); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kNoHresult, ""}},
    {"Get",
     Inject(VELMSIM_GET, L"Data", VELMSIM_FAIL),
     [] { return read_hwm(0, 0x20, &value); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kFailed, ""}},
    {"Get without a value",
     Inject(VELMSIM_GET, L"Ecx", VELMSIM_EMPTY),
     [] { return read_cpuid(0, &word, &other, &third, &fourth); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kNoHresult, ""}},
    {"a number of the wrong type",
     Inject(VELMSIM_GET, L"dwData", VELMSIM_WRONG_TYPE),
     [] { return read_mem(0xF0000, 4, &word); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kNoHresult, ""}},
    {"burst ExecMethod",
     Inject(VELMSIM_EXEC_METHOD, L"burst_write_sio", VELMSIM_FAIL),
     [] { return burst_write_sio(banks, indexes, 4, data); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, Line("BurstWriteSIO")}},
    {"burst without a result object",
     Inject(VELMSIM_EXEC_METHOD, L"burst_read_ec", VELMSIM_EMPTY),
     [] { return burst_read_ec(banks, indexes, 4, data); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kNoHresult, ""}},
    {"burst Get",
     Inject(VELMSIM_GET, L"DataArray", VELMSIM_FAIL),
     [] { return burst_read_hwm(banks, indexes, 4, data); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kFailed, ""}},
    {"burst text of the wrong type",
     Inject(VELMSIM_GET, L"DataArray", VELMSIM_WRONG_TYPE),
     [] { return burst_read_sio(banks, indexes, 4, data); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kNoHresult, ""}},
    {"burst text too short",
     [] { VelmSim_SetDataArray(L"2a2b2c"); },
     [] { return burst_read_hwm(banks, indexes, 4, data); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kNoHresult, ""}},
    {"burst count over its limit",
     [] {},
     [] { return burst_read_ec(banks, indexes, 536'870'912, data); },
     {VELM_WMI_STATUS_COUNT_TOO_LARGE, kNoHresult, ""}},
    {"threaded ExecMethod",
     Inject(VELMSIM_EXEC_METHOD, L"read_ec_thread", VELMSIM_FAIL),
     [] { return read_ec_thread(0x50, &value); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, Line("ReadEC", " ExecMethod read_ec failed.")}},
    {"threaded GetMethod",
     Inject(VELMSIM_GET_METHOD, L"write_index_io_thread", VELMSIM_FAIL),
     [] { return write_index_io_thread(0x2E, 0x07, 1); },
     {VELM_WMI_STATUS_METHOD_FAILED, kFailed, ""}},
    {"threaded burst Get",
     Inject(VELMSIM_GET, L"DataArray", VELMSIM_FAIL),
     [] { return burst_read_hwm_thread(banks, indexes, 4, data); },
     {VELM_WMI_STATUS_BAD_OUTPUT, kFailed, ""}},
    {"threaded burst count over its limit",
     [] {},
     [] { return burst_write_ec_thread(banks, indexes, 357'913'942, data); },
     {VELM_WMI_STATUS_COUNT_TOO_LARGE, kNoHresult, ""}},
};

}  // namespace

TEST(StatusOfCall, EachFailurePointAndTheNextGoodCall)
{
    ASSERT_TRUE(IsSupportVELMWMI());
    for (const CallPoint& point : kCallPoints) {
        point.inject();
        EXPECT_FALSE(point.call()) << point.what;
        EXPECT_EQ(LastStatus(), point.expected) << point.what;
        // Reading the status must not clear it.
        EXPECT_EQ(LastStatus(), point.expected) << point.what << ", asked again";
        VelmSim_ClearFaults();
        // Undoes the row that sets a burst answer instead of injecting a fault. Both kinds are
        // undone for each row, so the call below runs under normal conditions.
        VelmSim_SetDataArray(nullptr);
        if (point.expected.status == VELM_WMI_STATUS_COUNT_TOO_LARGE) continue;  // never succeeds
        EXPECT_TRUE(point.call()) << point.what << ", without the fault";
        EXPECT_EQ(LastStatus(), kOk) << point.what << ", without the fault";
    }
}

TEST(StatusOfCall, EachThreadKeepsItsOwn)
{
    ASSERT_TRUE(IsSupportVELMWMI());
    // The fault names write_ec, so the read_ec in the other thread is not affected by it.
    ASSERT_TRUE(VelmSim_Inject(VELMSIM_EXEC_METHOD, L"write_ec", VELMSIM_FAIL, 0, 0));
    EXPECT_FALSE(write_ec(0x60, 40));
    std::thread([] {
        EXPECT_EQ(LastStatus(), kOk) << "a thread that made no call";
        EXPECT_TRUE(read_ec(0x50, &value));
        EXPECT_EQ(LastStatus(), kOk) << "after its own good call";
    }).join();
    // Checked after the join, when the other thread's good call is known to have finished. A
    // status shared by the process would read OK here.
    EXPECT_EQ(LastStatus(), (Status{VELM_WMI_STATUS_METHOD_FAILED, kFailed, Line("WriteEC")}))
        << "the failing thread, after the other's good call";
}

TEST(StatusOfCall, TheLineIsCutToTheCallersBuffer)
{
    ASSERT_TRUE(IsSupportVELMWMI());
    ASSERT_TRUE(VelmSim_Inject(VELMSIM_EXEC_METHOD, L"read_ec", VELMSIM_FAIL, 0, 0));
    EXPECT_FALSE(read_ec(0x50, &value));
    const std::wstring full = L"[VELMWMIManager] [ReadEC] ExecMethod read_ec failed.";
    // The capacity includes the terminator: 1 leaves an empty string, 17 leaves the 16 characters
    // of "[VELMWMIManager]", the text's own length loses the final period, and one more holds it
    // whole.
    for (uint32_t capacity : {1u, 2u, 17u, uint32_t(full.size()), uint32_t(full.size() + 1)}) {
        wchar_t line[VELM_WMI_STATUS_LINE_MAX];
        // The filler shows where writing stopped. The array must be longer than the largest
        // capacity tried, since line[capacity] is read below.
        std::fill(std::begin(line), std::end(line), L'#');
        EXPECT_EQ(velm_wmi_last_status(nullptr, line, capacity), VELM_WMI_STATUS_METHOD_FAILED) << capacity;
        EXPECT_EQ(std::wstring(line), full.substr(0, capacity - 1)) << "room for " << capacity;
        EXPECT_EQ(line[capacity], L'#') << "room for " << capacity << ": written past it";
    }
    int32_t hr = 0;
    // Either output may be left out: the loop passes no HRESULT pointer, and this call no buffer.
    // The status is still the one from the failed read, after five queries.
    EXPECT_EQ(velm_wmi_last_status(&hr, nullptr, 0), VELM_WMI_STATUS_METHOD_FAILED);
    EXPECT_EQ(uint32_t(hr), kFailed);
}

TEST(StatusOfCall, ABurstWhoseRequestCannotBeAllocated)
{
#if defined(_WIN64)
    GTEST_SKIP() << "a 64-bit process may well allocate the 4 GiB request, then read past the arrays";
#else
    // The longest read one BSTR holds: 2^31 - 4 characters, 4 GiB, more than a 32-bit process has.
    ASSERT_TRUE(IsSupportVELMWMI());
    // One less than the read count refused in the table, so it passes the limit and fails at the
    // allocation instead. That happens before the four-entry arrays are read, and since no method
    // ran, the line is empty.
    EXPECT_FALSE(burst_read_hwm(banks, indexes, 536'870'911, data));
    EXPECT_EQ(LastStatus(), (Status{VELM_WMI_STATUS_OUT_OF_MEMORY, uint32_t(E_OUTOFMEMORY), ""}));
#endif
}
