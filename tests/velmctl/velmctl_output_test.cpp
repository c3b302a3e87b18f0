// velmctl's output for scripts and people: JSON of every command, read's
// number formats, the confirmation and mask of write, versions, help, and
// the report's heading and progress.
#include "support/sim_records.h"
#include "velm_wmi.h"
#include "velmctl/json_lines.h"
#include "velmctl/run_velmctl.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

namespace {

using Args = std::vector<std::wstring>;
using nlohmann::json;

TEST(VelmctlJson, EveryCommandPrintsWhatAJsonParserReads)
{
    // 48 is 0x30, whose bits 5:4 are both set; that gives the field value 3 expected below.
    VelmSim_Poke(VELMSIM_EC, 0, 0x50, 48);
    const struct {
        Args args;
        const char* key;  // a member of the (last) object
        // Null means that the key has to be there but its content is left open, as for the summary
        // and the board. Lists of named pairs become objects here, while {38, 45} becomes an
        // array.
        json value;
    } cases[] = {
        {{L"probe"}, "supported", true},
        {{L"read", L"ec", L"0x50"}, "values", {{"VALUE", 48}}},
        {{L"read", L"--bits", L"5:4", L"ec", L"0x50"}, "field", {{"high", 5}, {"low", 4}, {"values", {{"VALUE", 3}}}}},
        {{L"write", L"--yes", L"--read-back", L"ec", L"0x61", L"0x42"}, "read_back", {{"VALUE", 0x42}}},
        {{L"dump", L"hwm", L"0", L"--range", L"0x20-0x21"}, "values", {38, 45}},
        {{L"monitor", L"hwm", L"0", L"--range", L"0x20-0x21", L"--count", L"2"}, "summary", nullptr},
        {{L"report"}, "board", nullptr},
    };
    for (const auto& c : cases) {
        const std::string name = Narrow(c.args[0]);
        // The option stands before the command here; the masked PCI write further down gives it
        // after the command.
        const VelmctlRun run = Velmctl(Prefixed({L"--json"}, c.args));
        EXPECT_EQ(run.status, kExitOk) << name << "\n" << run.err;
        std::vector<json> lines;
        ASSERT_NO_THROW(lines = JsonLines(run.out)) << name << "\n" << run.out;
        // Asserted because back() below needs at least one line. The last one is checked, since
        // monitor prints its samples before the summary.
        ASSERT_FALSE(lines.empty()) << name;
        ASSERT_TRUE(lines.back().contains(c.key)) << name << "\n" << run.out;
        if (!c.value.is_null()) {
            EXPECT_EQ(lines.back()[c.key], c.value) << name;
        }
    }
}

TEST(VelmctlJson, AReportCarriesTheDateTheVersionsAndTheBoard)
{
    // The whole output is parsed as one document, so text before or after the report object would
    // throw.
    const json report = json::parse(Velmctl({L"--json", L"report"}).out);
    EXPECT_TRUE(std::regex_match(report["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(report["velmctl"], "1.0.0");
    EXPECT_TRUE(report["library"].get<std::string>().ends_with("VELM_WMI.dll"));
    // No version resource: null.
    EXPECT_TRUE(report["library_version"].is_string() || report["library_version"].is_null());
    EXPECT_EQ(report["board"]["cpu_vendor"], "VelmSimCPU!!");
    EXPECT_EQ(report["board"]["cpu_brand"], "VELM Simulated Processor @ 3.20GHz");
    EXPECT_EQ(report["board"]["sio_chip_id"], 0x5631);
    // 49 blocks in all. This is not the total in the report's progress lines, which count to 52.
    EXPECT_EQ(report["blocks"].size(), 16u + 1u + 32u);
}

TEST(VelmctlReportLayout, StartsWithTheDateTheVersionsAndTheBoard)
{
    const VelmctlRun run = Velmctl({L"report"});
    // A search and not a full match, because the blocks of the report follow this heading. Unlike
    // the JSON test, this one insists on a file version for the library.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("^velmctl report\ndate: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\nvelmctl: 1\\.0\\.0\n"
                            "library: .*VELM_WMI\\.dll \\(file version 1\\.0\\.0\\.0\\)\n"
                            "firmware interface: supported\n"
                            "cpu vendor: VelmSimCPU!!\ncpu brand: VELM Simulated Processor @ 3\\.20GHz\n"
                            "super i/o chip id: 0x5631\n")))
        << run.out;
}

TEST(VelmctlReportLayout, ShowsProgressOnTheConsoleOnlyOnceItTakesASecond)
{
    // Every clock reading costs 100 ms: the report passes a second early on.
    TestSurroundings slowConsole;
    // Ten clock readings make up the first second, so progress is due by block 12 while block 9
    // must not have been shown.
    slowConsole.AtConsole().ReadingsTake(100);
    const VelmctlRun shown = Velmctl({L"report"}, slowConsole);
    EXPECT_EQ(shown.status, kExitOk);
    EXPECT_TRUE(Contains(shown.err, "\rreport: 12/52 hwm BANK=0x08")) << shown.err;
    EXPECT_TRUE(Contains(shown.err, "\rreport: 52/52 sio LDN=0x1f")) << shown.err;
    EXPECT_FALSE(Contains(shown.err, "report: 9/52")) << "within the first second";
    EXPECT_FALSE(Contains(shown.out, "report: "));

    // Each of the next two runs drops one of the two conditions: first a console without the
    // delay, then the delay without a console. Neither may print progress.
    TestSurroundings fastConsole;
    fastConsole.AtConsole();
    EXPECT_EQ(Velmctl({L"report"}, fastConsole).err, "");
    TestSurroundings slowRedirected;
    slowRedirected.ReadingsTake(100);
    EXPECT_EQ(Velmctl({L"report"}, slowRedirected).err, "");
}

TEST(VelmctlReadFormats, NumberFormatsAsRdmsrOffersThem)
{
    // The halves are HI = 1 and LO = 0x88370000, which is 2285305856. Bits 35:28 take the 1 from
    // HI and the 8 from the top of LO, giving 0x18; bits 22:16 are 0x37, or 55.
    VelmSim_Poke(VELMSIM_MSR, 0x19C, 0, 0x0000000188370000ull);
    // 0xB4 is 180 in decimal; its upper four bits are 0xb, or 11, and its lowest bit is 0.
    VelmSim_Poke(VELMSIM_EC, 0, 0x50, 0xB4);
    // Hexadecimal fields are padded to their width: one digit for 7:4, two for 35:28, sixteen for
    // 63:0. For cpuid the field is cut from each of the four registers. The vendor text is stored
    // low byte first, so the top byte of EBX is the 'm' of "Velm", 0x6d.
    const struct {
        Args args;
        const char* out;
    } cases[] = {
        {{L"ec", L"0x50"}, "0xb4\n"},
        {{L"--decimal", L"ec", L"0x50"}, "180\n"},
        {{L"--bits", L"7:4", L"ec", L"0x50"}, "0xb\n"},
        {{L"--bits", L"7:4", L"--decimal", L"ec", L"0x50"}, "11\n"},
        {{L"--bits", L"0:0", L"ec", L"0x50"}, "0x0\n"},
        {{L"--decimal", L"msr", L"0x19c"}, "HI=1 LO=2285305856\n"},
        // msr: a field of the 64-bit value, across the halves.
        {{L"--bits", L"35:28", L"msr", L"0x19c"}, "0x18\n"},
        {{L"--bits", L"22:16", L"--decimal", L"msr", L"0x19c"}, "55\n"},
        {{L"--bits", L"63:0", L"msr", L"0x19c"}, "0x0000000188370000\n"},
        {{L"--bits", L"15:8", L"mem", L"0xffff0", L"2"}, "0x5b\n"},
        {{L"--bits", L"31:24", L"cpuid", L"0"}, "EAX=0x00 EBX=0x6d ECX=0x21 EDX=0x43\nvendor: VelmSimCPU!!\n"},
    };
    for (const auto& c : cases) {
        const VelmctlRun run = Velmctl(Prefixed({L"read"}, c.args));
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.out, c.out) << Narrow(c.args[1]);
    }
}

TEST(VelmctlWriteMask, AMaskChangesOnlyTheMaskedBits)
{
    // The mask keeps the upper half of 0xA5 and takes the lower half of 0x3c: 0xA0 | 0x0C = 0xAC.
    VelmSim_Poke(VELMSIM_HWM, 1, 0x30, 0xA5);
    const VelmctlRun run = Velmctl({L"write", L"-y", L"--mask", L"0x0f", L"hwm", L"1", L"0x30", L"0x3c"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 1, 0x30), 0xACu);
    EXPECT_EQ(run.out, "0xac\n");
    // Read, write, read back.
    EXPECT_EQ(VelmSim_ExecCount(), 3u);

    // The two bytes form one word with the low byte first, 0x2211. Under mask 0xff00 the upper
    // byte comes from 0x9977 and the lower one stays, giving 0x9911.
    VelmSim_Poke(VELMSIM_PCI, 0, 0x44, 0x11);
    VelmSim_Poke(VELMSIM_PCI, 0, 0x45, 0x22);
    const json masked = json::parse(
        Velmctl({L"write", L"--json", L"-y", L"--mask=0xff00", L"pci", L"0", L"0", L"0", L"0x44", L"2", L"0x9977"})
            .out);
    EXPECT_EQ(masked["before"]["VALUE"], 0x2211);
    EXPECT_EQ(masked["values"]["VALUE"], 0x9911);
    EXPECT_EQ(masked["read_back"]["VALUE"], 0x9911);
    EXPECT_EQ(masked["mask"], 0xFF00);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_PCI, 0, 0x44), 0x11u);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_PCI, 0, 0x45), 0x99u);
}

TEST(VelmctlWriteConfirmation, AtAConsoleAsksFirst)
{
    // "written" is what the register holds afterwards: 0x50 when the write went through, 0x23 when
    // it did not. Blanks around the answer and its case do not matter, but anything other than a
    // yes counts as no, and the question is not asked a second time.
    const struct {
        std::vector<std::wstring> typed;
        Args options;
        int status;
        uint64_t written;
        unsigned prompts;
    } cases[] = {
        {{L"y"}, {}, kExitOk, 0x50, 1},
        {{L" YES "}, {}, kExitOk, 0x50, 1},
        {{L"n"}, {}, kExitNotConfirmed, 0x23, 1},
        {{L""}, {}, kExitNotConfirmed, 0x23, 1},
        {{L"yess"}, {}, kExitNotConfirmed, 0x23, 1},
        {{}, {}, kExitNotConfirmed, 0x23, 1},  // end of input
        {{}, {L"--yes"}, kExitOk, 0x50, 0},
    };
    for (const auto& c : cases) {
        // Set again for each case, since a confirmed one leaves 0x50 behind.
        VelmSim_Poke(VELMSIM_EC, 0, 0x60, 0x23);
        TestSurroundings console;
        console.AtConsole().Typing(c.typed);
        // The inner call puts the options after "write", the outer one adds the device, register
        // and value.
        const VelmctlRun run = Velmctl(Prefixed(Prefixed({L"write"}, c.options), {L"ec", L"0x60", L"0x50"}), console);
        const std::string name = c.typed.empty() ? "(none)" : Narrow(c.typed[0]);
        EXPECT_EQ(run.status, c.status) << name;
        EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x60), c.written) << name;
        EXPECT_EQ(console.Prompts(), c.prompts) << name;
        // Comparing the two truth values checks both directions: the question appears when a
        // prompt is due and is absent when --yes makes it needless.
        EXPECT_EQ(Contains(run.err, "velmctl: write 0x50 to ec INDEX=0x60 through write_ec? [y/N] "), c.prompts > 0)
            << run.err;
        EXPECT_EQ(Contains(run.err, "velmctl: not written\n"), c.status == kExitNotConfirmed) << name;
    }
    // The question of a masked write shows what the register held.
    VelmSim_Poke(VELMSIM_EC, 0, 0x60, 0x23);
    // The value in the question is already the merged one: 0x23 keeps its low half 0x03 and takes
    // 0x50 under the mask, which makes 0x53. The register must therefore be read before the
    // question, yet stay unwritten after the "n".
    TestSurroundings console;
    console.AtConsole().Typing({L"n"});
    const VelmctlRun masked = Velmctl({L"write", L"--mask", L"0xf0", L"ec", L"0x60", L"0x50"}, console);
    EXPECT_TRUE(Contains(masked.err, "velmctl: write 0x53 (was 0x23, mask 0xf0) to ec INDEX=0x60")) << masked.err;
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x60), 0x23u);
}

TEST(VelmctlVersion, NamesTheToolAndTheLibrary)
{
    const VelmctlRun run = Velmctl({L"--version"});
    EXPECT_EQ(run.status, kExitOk);
    // The header's version, its dots matched as dots.
    const std::string release = std::regex_replace(VELM_WMI_VERSION_STRING, std::regex("\\."), "\\.");
    const std::regex version("velmctl " + release + "\nVELM_WMI\\.dll: file version " + release +
                             "\\.0 \\(.*VELM_WMI\\.dll\\)\n");
    EXPECT_TRUE(std::regex_match(run.out, version)) << run.out;
    // No locator was created, so the version is printed without connecting to WMI.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CREATE_LOCATOR, nullptr), 0u);
}

TEST(VelmctlHelpText, ListsEveryCommandAndOption)
{
    const std::string overall = Velmctl({L"help"}).out;
    // The two leading blanks tie a command to its own entry in the list, so a mention elsewhere in
    // the text does not count.
    for (const char* part : {"  probe ",         "  read DEVICE",
                             "  write DEVICE",   "  dump SPACE",
                             "  monitor SPACE",  "  report ",
                             "  help [COMMAND]", "--simulate",
                             "--trace",          "--threaded",
                             "--json",           "--csv",
                             "--decimal",        "--bits HIGH:LOW",
                             "-y, --yes",        "--mask M",
                             "--read-back",      "--range FIRST-LAST",
                             "--extended",       "--interval MS",
                             "--count N",        "--record FILE",
                             "--version",        "-h, --help",
                             "4 a set-up error", "5 a write not confirmed"})
        EXPECT_TRUE(Contains(overall, part)) << part;
    const OutputParts cases[] = {
        {{L"help", L"help"}, {"usage: velmctl [OPTIONS] help [COMMAND]\nthis help, or a command's.\n"}},
        {{L"help", L"dump"},
         {"  hwm BANK ", "  ec [BANK] ", "  pci BUS DEV FUNC ", "  index-io PORT ", "  io FIRST-LAST ",
          "  mem FIRST-LAST ", "XX", "--range FIRST-LAST", "--extended", "--csv"}},
        {{L"help", L"monitor"}, {"--interval MS", "--count N", "--record FILE", "VELMSIM_REPLAY", "Ctrl-C"}},
        {{L"help", L"write"}, {"--yes", "--mask M", "exit status 5", "needs --yes (-y)"}},
        {{L"help", L"read"}, {"--decimal", "--bits HIGH:LOW"}},
    };
    ExpectOutputParts(cases);
    // A command's help leaves out options that are not its own; --interval belongs to monitor.
    EXPECT_FALSE(Contains(Velmctl({L"help", L"read"}).out, "--interval"));
}

}  // namespace
