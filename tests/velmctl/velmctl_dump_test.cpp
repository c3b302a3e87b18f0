// velmctl dump: every space in i2cdump's layout, ranges, unreadable
// registers, and its JSON and CSV.
#include "support/sim_records.h"
#include "velmctl/run_velmctl.h"
#include "velmctl/tables.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using Args = std::vector<std::wstring>;
using Value = std::function<int(uint32_t address)>;

// The returned function reads the simulator when it is called, not when it is made. Expected
// tables therefore show the board as it is after the run.
Value Peek(VelmSimSpace space, uint32_t a)
{
    return [=](uint32_t address) { return int(VelmSim_Peek(space, a, address)); };
}

// Ports and memory have no selector: the address itself goes in the selector's place and the last
// argument stays 0.
Value PeekFlat(VelmSimSpace space)
{
    return [=](uint32_t address) { return int(VelmSim_Peek(space, address, 0)); };
}

// Checks both the text and the cost: a full 256-register table must take a single firmware call.
TEST(VelmctlDump, PrintsTheTableOfOneBurst)
{
    const struct {
        Args args;
        VelmSimSpace space;
        uint32_t selector;
    } cases[] = {
        {{L"hwm", L"2"}, VELMSIM_HWM, 2},
        {{L"ec"}, VELMSIM_EC, 0},
        {{L"ec", L"5"}, VELMSIM_EC, 5},
        {{L"sio", L"0x0B"}, VELMSIM_SIO, 0x0B},
    };
    for (const auto& c : cases) {
        // A known byte in the last row makes the table depend on the right bank or device being
        // read, right to its end.
        VelmSim_Poke(c.space, c.selector, 0xF7, 0xA9);
        const unsigned before = VelmSim_ExecCount();
        const VelmctlRun run = Velmctl(Prefixed({L"dump"}, c.args));
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.out, ModelTable(c.space, c.selector));
        // ModelTable's peeks come before this line and do not raise the count; only velmctl's
        // firmware calls do.
        EXPECT_EQ(VelmSim_ExecCount() - before, 1u);
    }
}

TEST(VelmctlDump, EverySpaceInItsLayoutAndRange)
{
    // Both values are printable, 'A' and 'z', and lie inside ranges dumped below, so they also
    // show up in the ASCII column.
    VelmSim_Poke(VELMSIM_INDEX_IO, 0x70, 0x7E, 0x41);
    VelmSim_Poke(VELMSIM_IO, 0x63, 0, 0x7A);
    // 0x1F << 3 | 4 is 0xFC, the simulator's selector for the function that the arguments name as
    // 0, 0x1f, 4.
    const uint32_t smbus = PciFunction(0, 0x1F, 4);
    // The call counts follow from the access width. A full pci function is 256 / 4 = 64 dwords and
    // an extended one 4096 / 4 = 1024. 0x21-0x22 lies within one dword, so one call;
    // 0xffff3-0xffff4 straddles two, so two calls for two bytes. The digits widen the address
    // column: 2 for registers, 3 for extended pci, 4 for ports and 8 for memory.
    const struct {
        Args args;
        uint32_t first, last;
        unsigned digits;
        Value value;
        unsigned calls;  // firmware calls: one burst, or single reads (dwords for pci and mem)
    } cases[] = {
        {{L"hwm", L"0", L"--range", L"0x1c-0x32"}, 0x1C, 0x32, 2, Peek(VELMSIM_HWM, 0), 1},
        {{L"ec", L"--range=0x50-0x50"}, 0x50, 0x50, 2, Peek(VELMSIM_EC, 0), 1},
        {{L"sio", L"0x0b", L"--range", L"0x60-0x7f"}, 0x60, 0x7F, 2, Peek(VELMSIM_SIO, 0x0B), 1},
        {{L"index-io", L"0x70"}, 0, 0xFF, 2, Peek(VELMSIM_INDEX_IO, 0x70), 256},
        {{L"index-io", L"0x70", L"--range", L"0x7d-0x83"}, 0x7D, 0x83, 2, Peek(VELMSIM_INDEX_IO, 0x70), 7},
        {{L"pci", L"0", L"0x1f", L"4"}, 0, 0xFF, 2, Peek(VELMSIM_PCI, smbus), 64},
        {{L"pci", L"0", L"0x1f", L"4", L"--range", L"0x21-0x22"}, 0x21, 0x22, 2, Peek(VELMSIM_PCI, smbus), 1},
        {{L"pci", L"0", L"0", L"0", L"--extended"}, 0, 0xFFF, 3, Peek(VELMSIM_PCI, 0), 1024},
        {{L"pci", L"0", L"0", L"0", L"--extended", L"--range", L"0xffc-0xfff"},
         0xFFC,
         0xFFF,
         3,
         Peek(VELMSIM_PCI, 0),
         1},
        {{L"io", L"0x60-0x6f"}, 0x60, 0x6F, 4, PeekFlat(VELMSIM_IO), 16},
        {{L"io", L"--range", L"0x61-0x63"}, 0x61, 0x63, 4, PeekFlat(VELMSIM_IO), 3},
        {{L"mem", L"0xffff0-0xfffff"}, 0xFFFF0, 0xFFFFF, 8, PeekFlat(VELMSIM_MEM), 4},
        {{L"mem", L"0xffff3-0xffff4"}, 0xFFFF3, 0xFFFF4, 8, PeekFlat(VELMSIM_MEM), 2},
    };
    for (const auto& c : cases) {
        const std::string name = Narrow(c.args[0]) + " " + Narrow(c.args.back());
        const unsigned before = VelmSim_ExecCount();
        const VelmctlRun run = Velmctl(Prefixed({L"dump"}, c.args));
        EXPECT_EQ(run.status, kExitOk) << name << "\n" << run.err;
        EXPECT_EQ(run.out, I2cdumpTable(c.first, c.last, c.digits, c.value)) << name;
        EXPECT_EQ(VelmSim_ExecCount() - before, c.calls) << name;
    }
}

TEST(VelmctlDump, AnUnreadableRegisterShowsAsXXAndTheDumpGoesOn)
{
    // Shows that velmctl works before any fault is injected, so a failure below comes from the
    // injected one.
    ASSERT_EQ(Velmctl({L"probe"}).status, kExitOk);
    const Value io = PeekFlat(VELMSIM_IO);
    const Value hwm = Peek(VELMSIM_HWM, 1);
    // The skip count decides which register fails. For io, three calls pass (0x80 to 0x82) and the
    // fourth, 0x83, fails. For mem, the first dword passes and the second fails, which loses
    // 0xffff4 to 0xffff7. The value functions return -1 for those registers, which I2cdumpTable
    // prints as XX.
    const struct {
        Args args;
        unsigned skip, times;  // the ExecMethod calls let through, then failed
        uint32_t first, last;
        unsigned digits;
        Value value;
        const char* err;
    } cases[] = {
        {{L"io", L"0x80-0x8f"},
         3,
         1,
         0x80,
         0x8F,
         4,
         [&](uint32_t a) { return a == 0x83 ? -1 : io(a); },
         "velmctl: 1 of 16 registers of io could not be read (XX)\n"},
        // A failed burst, then the first register on its own.
        {{L"hwm", L"1"},
         0,
         2,
         0,
         0xFF,
         2,
         [&](uint32_t a) { return a == 0 ? -1 : hwm(a); },
         "velmctl: burst_read_hwm failed; reading the registers one at a time\n"
         "velmctl: why: VELM_WMI_STATUS_METHOD_FAILED, HRESULT 0x80041001: "
         "[VELMWMIManager] [burst_read_hwm] ExecMethod failed.\n"
         "velmctl: 1 of 256 registers of hwm BANK=0x01 could not be read (XX)\n"},
        // Single requests reach embedded-controller bank 0 only.
        {{L"ec", L"5", L"--range", L"0-0xf"},
         0,
         1,
         0,
         0xF,
         2,
         [](uint32_t) { return -1; },
         "velmctl: burst_read_ec failed; reading the registers one at a time\n"
         "velmctl: why: VELM_WMI_STATUS_METHOD_FAILED, HRESULT 0x80041001: "
         "[VELMWMIManager] [BurstReadEC] ExecMethod failed.\n"
         "velmctl: 16 of 16 registers of ec BANK=0x05 could not be read (XX)\n"},
        // A dword read covers four registers.
        {{L"mem", L"0xffff0-0xfffff"},
         1,
         1,
         0xFFFF0,
         0xFFFFF,
         8,
         [](uint32_t a) { return a >= 0xFFFF4 && a < 0xFFFF8 ? -1 : int(VelmSim_Peek(VELMSIM_MEM, a, 0)); },
         "velmctl: 4 of 16 registers of mem could not be read (XX)\n"},
    };
    for (const auto& c : cases) {
        const std::string name = Narrow(c.args[0]);
        VelmSim_InjectAfter(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, c.skip, c.times);
        const VelmctlRun run = Velmctl(Prefixed({L"dump"}, c.args));
        // Cleared before the checks, so that no unused fault carries over into the next case.
        VelmSim_ClearFaults();
        // One unreadable register is enough for a failing status, even though the whole table is
        // still printed.
        EXPECT_EQ(run.status, kExitCallFailed) << name;
        EXPECT_EQ(run.out, I2cdumpTable(c.first, c.last, c.digits, c.value)) << name;
        EXPECT_EQ(run.err, c.err) << name;
    }
}

// Here the call itself succeeds but its data cannot be used, and velmctl falls back to single
// reads. These reach bank 0, so unlike bank 5 above every register is recovered and the exit
// status stays 0; only stderr tells of the failed burst.
TEST(VelmctlDump, AGarbledBurstIsReadRegisterByRegister)
{
    VelmSim_SetDataArray(L"zz");
    for (const Args& args : {Args{L"dump", L"ec"}, Args{L"--threaded", L"dump", L"ec"}}) {
        const VelmctlRun run = Velmctl(args);
        EXPECT_EQ(run.status, kExitOk);
        EXPECT_EQ(run.out, ModelTable(VELMSIM_EC, 0));
        // Three arguments mean the run with --threaded, whose message must name the _thread
        // export.
        EXPECT_TRUE(Contains(run.err, args.size() == 3 ? "burst_read_ec_thread failed" : "burst_read_ec failed"))
            << run.err;
    }
}

TEST(VelmctlDump, JsonAndCsvCarryTheValuesWithTheUnreadableOnesEmpty)
{
    ASSERT_EQ(Velmctl({L"probe"}).status, kExitOk);
    // Two calls pass and the third fails, so port 0x62 is the unreadable one. The fault is used up
    // by one run and has to be injected again for the CSV run.
    VelmSim_InjectAfter(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, 2, 1);
    const VelmctlRun json = Velmctl({L"--json", L"dump", L"io", L"0x60-0x64"});
    VelmSim_InjectAfter(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, 2, 1);
    const VelmctlRun csv = Velmctl({L"--csv", L"dump", L"io", L"0x60-0x64"});
    EXPECT_EQ(json.status, kExitCallFailed);
    EXPECT_EQ(csv.status, kExitCallFailed);

    const nlohmann::json dump = nlohmann::json::parse(json.out);
    EXPECT_EQ(dump["space"], "io");
    // io takes no selectors, so an empty object is expected, not null.
    EXPECT_EQ(dump["selectors"], nlohmann::json::object());
    EXPECT_EQ(dump["first"], 0x60);
    EXPECT_EQ(dump["last"], 0x64);
    EXPECT_EQ(dump["unreadable"], 1);
    std::string expectedCsv = "address,value\n";
    for (uint32_t port = 0x60; port <= 0x64; ++port) {
        // The values array starts at the first address dumped, so port 0x62 is at index 2.
        const auto& value = dump["values"][port - 0x60];
        char row[32];
        std::snprintf(row, sizeof row, "0x%04x,", port);
        expectedCsv += row;
        // The unreadable port is null in JSON. In CSV its row is still there with nothing after
        // the comma, "0x0062,", while the readable values are written in decimal.
        if (port == 0x62) {
            EXPECT_TRUE(value.is_null());
        } else {
            EXPECT_EQ(value, VelmSim_Peek(VELMSIM_IO, port, 0));
            expectedCsv += std::to_string(VelmSim_Peek(VELMSIM_IO, port, 0));
        }
        expectedCsv += "\n";
    }
    EXPECT_EQ(csv.out, expectedCsv);
}

}  // namespace
