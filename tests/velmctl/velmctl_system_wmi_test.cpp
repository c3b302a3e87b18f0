// velmctl against Wine's own WMI, which has no VELMHW: every command that
// needs the firmware says it is not usable, with exit status 3.
#include "velmctl/run_velmctl.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Each row is one command line with all it may print on standard output; the status and the two
// error lines are the same for all rows.
TEST(VelmctlNotSupported, EveryFirmwareCommandExitsWithThree)
{
    // With --json, read and write still print a record of the request, with supported and ok both
    // false, and write adds the value it was given; dump and monitor print nothing. Registers are
    // decimal there, so 0x60 appears as 96. The write rows carry --yes or -y because an
    // unconfirmed write with redirected streams is refused as a usage error before the firmware is
    // asked.
    const struct {
        std::vector<std::wstring> args;
        const char* out;
    } cases[] = {
        {{L"probe"}, "not supported\n"},
        {{L"--json", L"probe"}, "{\"supported\":false}\n"},
        {{L"read", L"hwm", L"0", L"0x20"}, ""},
        {{L"--json", L"read", L"ec", L"1"},
         "{\"device\":\"ec\",\"export\":\"read_ec\",\"at\":{\"INDEX\":1},\"supported\":false,\"ok\":false}\n"},
        {{L"write", L"--yes", L"ec", L"0x60", L"1"}, ""},
        {{L"--threaded", L"dump", L"hwm", L"0"}, ""},
        {{L"dump", L"pci", L"0", L"0", L"0"}, ""},
        {{L"--json", L"monitor", L"ec", L"--count", L"2"}, ""},
        {{L"--json", L"write", L"-y", L"ec", L"0x60", L"1"},
         "{\"device\":\"ec\",\"export\":\"write_ec\",\"at\":{\"INDEX\":96},\"supported\":false,\"ok\":false,"
         "\"values\":{\"VALUE\":1}}\n"},
    };
    for (const auto& c : cases) {
        const VelmctlRun run = Velmctl(c.args);
        EXPECT_EQ(run.status, kExitNotSupported);
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(Contains(run.err, "velmctl: the firmware interface is not usable")) << run.err;
        EXPECT_TRUE(Contains(run.err, "velmctl: why: VELM_WMI_STATUS_NO_INTERFACE: "
                                      "[VELMWMIManager] [CheckACPIInterface] no instance found.\n"))
            << run.err;
    }
}

// A report does not stop at the missing interface: it prints what it can, diagnostic lines
// included, and still exits with 3. The cpuid values are read through the firmware, so that
// section must be absent.
TEST(VelmctlNotSupported, AReportStillCarriesTheDiagnosticLines)
{
    const VelmctlRun run = Velmctl({L"report"});
    EXPECT_EQ(run.status, kExitNotSupported);
    EXPECT_TRUE(Contains(run.out, "firmware interface: not supported\n"));
    EXPECT_TRUE(Contains(run.out, "diagnostic lines:\n"));
    EXPECT_TRUE(Contains(run.out, "[VELMWMIManager] [CheckACPIInterface] no instance found.\n")) << run.out;
    EXPECT_FALSE(Contains(run.out, "cpuid"));
}

// The board's maker, product and BIOS come from root\cimv2, which Wine fills in too.
TEST(VelmctlNotSupported, AReportNamesTheRealBoardFromWmi)
{
    // The values depend on the machine, so only their form is checked: none may be empty, and the
    // maker may not contain an opening parenthesis. The four lines must follow one another
    // directly.
    const VelmctlRun run = Velmctl({L"report"});
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nboard: real\nboard maker: [^\n(]+\nboard product: [^\n]+\n"
                                                      "bios: [^\n]+\n")))
        << run.out;
}

// The same probe that prints "not supported" above must succeed with --simulate, so the switch has
// to take effect before velmctl first asks WMI.
TEST(VelmctlSimulate, ActivatesTheSimulatedFirmwareBeforeTheFirstCall)
{
    const VelmctlRun run = Velmctl({L"--simulate", L"--trace", L"probe"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "supported\n");
    EXPECT_TRUE(Contains(run.err, "trace: [VELMWMIManager]"));
}

}  // namespace
