// velmctl monitor against the living simulated board, its clock stepped by
// the monitor's waits: what moved, the summary, the marks, JSON lines, CSV,
// recordings and their replay in another process.
#include "support/sim_records.h"
#include "velmctl/json_lines.h"
#include "velmctl/run_velmctl.h"
#include "velmctl/tables.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using Args = std::vector<std::wstring>;
using nlohmann::json;
using Samples = std::vector<std::vector<int>>;  // per sample, first to last; -1: unreadable

// This register lies inside the ranges 0x50-0x65 and 0x60-0x63 that tests below monitor. The poke
// therefore has to come before the first sample, or the poke itself would count as a change.
constexpr uint32_t kCpuFanDuty = 0x60;

// The CPU fan at full duty: its speed, the temperatures it cools and their
// neighbours move; the rest of the range stands still.
void SpeedUpTheCpuFan()
{
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 100);
}

// One monitor run as plain numbers, with both ends of the range included. A run of count samples
// has count - 1 waits between them, so 12 samples at 1000 ms span 11000 ms, not 12000.
struct Sampling {
    VelmSimSpace space;
    uint32_t selector;
    uint32_t first;
    uint32_t last;
    unsigned count;
    uint32_t intervalMs;
};

// What the board holds at each sample time, stepped as the monitor steps it,
// from a fresh board.
Samples BoardSamples(const Sampling& run)
{
    // Starting from a reset keeps the samples independent of whatever the board was put through
    // before the call.
    VelmSim_Reset();
    SpeedUpTheCpuFan();
    Samples samples;
    for (unsigned n = 0; n < run.count; ++n) {
        // The clock moves between samples and not before the first, so sample n stands at n *
        // intervalMs and the first at 0.
        if (n) VelmSim_AdvanceClock(run.intervalMs);
        std::vector<int> sample;
        for (uint32_t r = run.first; r <= run.last; ++r)
            sample.push_back(int(VelmSim_Peek(run.space, run.selector, r)));
        samples.push_back(sample);
    }
    // The board goes back to the same starting point, because the velmctl run that follows has to
    // live through the same course again. Without this it would start where the loop above left
    // the clock, and no sample would line up. Callers take these samples first and leave the board
    // alone until they run velmctl.
    VelmSim_Reset();
    SpeedUpTheCpuFan();
    return samples;
}

// Turns JSON lines back into the form BoardSamples returns, so that both can be compared whole. It
// serves monitor's output and recordings alike.
Samples SamplesOf(const std::vector<json>& lines)
{
    Samples samples;
    for (const json& line : lines) {
        // The summary line has its members under "summary" and no "values" of its own, so it drops
        // out here.
        if (!line.contains("values")) continue;
        std::vector<int> sample;
        // A null marks a register that could not be read. It becomes -1, which no byte read from
        // the board can equal, so a failed read cannot pass for a value.
        for (const json& value : line["values"]) sample.push_back(value.is_null() ? -1 : value.get<int>());
        samples.push_back(sample);
    }
    return samples;
}

// One expected row of the summary. The changes are counted from sample to sample, so a register
// that leaves its value and comes back has two changes although first equals last.
struct Moved {
    uint32_t reg;
    int first, min, max, last;
    unsigned changes;
};

// The summary worked out from the samples, most changes first.
std::vector<Moved> MovedRegisters(const Samples& samples, uint32_t first)
{
    // At least one sample is needed, as samples[0] gives the number of registers, and each sample
    // must be as long as the first. Rows are built in ascending address order, which the sort
    // below relies on.
    std::vector<Moved> moved;
    for (size_t i = 0; i < samples[0].size(); ++i) {
        // All four values start from the first sample, so the first pass of the loop compares it
        // with itself and adds no change. Readings of 5, 7, 5 end as first 5, min 5, max 7, last 5
        // with 2 changes.
        Moved m{uint32_t(first + i), samples[0][i], samples[0][i], samples[0][i], samples[0][i], 0};
        for (const auto& sample : samples) {
            // The comparison has to come before m.last is overwritten; it is still the previous
            // sample here.
            m.changes += sample[i] != m.last;
            m.last = sample[i];
            m.min = std::min(m.min, sample[i]);
            m.max = std::max(m.max, sample[i]);
        }
        if (m.changes) moved.push_back(m);
    }
    // A stable sort keeps registers with equal counts in address order. The tests compare row by
    // row, so an order left to chance among equals would make them fail.
    std::stable_sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) { return a.changes > b.changes; });
    return moved;
}

// The same run twice, as numbers for BoardSamples and as arguments for velmctl. Range, count and
// interval must be changed in both together; the recording test also spells them out as text for
// the other process.
const Sampling kEcFans{VELMSIM_EC, 0, 0x50, 0x65, 12, 1000};
const Args kEcFansArgs{L"monitor", L"ec", L"--range", L"0x50-0x65", L"--count", L"12", L"--interval", L"1000"};

TEST(VelmctlMonitor, SummaryListsExactlyTheRegistersThatMoved)
{
    // These are taken before velmctl runs, since taking them resets the board and leaves it ready
    // at time 0.
    const Samples expected = BoardSamples(kEcFans);
    const std::vector<Moved> moved = MovedRegisters(expected, kEcFans.first);
    ASSERT_GE(moved.size(), 3u) << "the board should move when its fan speeds up";

    const VelmctlRun run = Velmctl(Prefixed({L"--json"}, kEcFansArgs));
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    // Twelve sample lines and one summary line make 13.
    ASSERT_EQ(lines.size(), kEcFans.count + 1);
    EXPECT_EQ(SamplesOf(lines), expected);
    for (unsigned n = 0; n < kEcFans.count; ++n) {
        EXPECT_EQ(lines[n]["time"], n * kEcFans.intervalMs);
        EXPECT_EQ(lines[n]["device"], "ec");
        // The JSON library reads a braced list of pairs that start with a string as an object, so
        // this is {"BANK":0} and not an array.
        EXPECT_EQ(lines[n]["selectors"], json({{"BANK", 0}}));
        EXPECT_EQ(lines[n]["first"], kEcFans.first);
    }
    const json& summary = lines.back()["summary"];
    EXPECT_EQ(summary["samples"], kEcFans.count);
    // The time of the last sample: 11 waits of 1000 ms give 11000.
    EXPECT_EQ(summary["time"], (kEcFans.count - 1) * kEcFans.intervalMs);
    // The size is asserted first because the loop below indexes both lists with the same i.
    ASSERT_EQ(summary["changed"].size(), moved.size()) << summary.dump();
    for (size_t i = 0; i < moved.size(); ++i) {
        const json& r = summary["changed"][i];
        const Moved& m = moved[i];
        // The whole object is compared, so a missing or an additional member fails as well as a
        // wrong value.
        EXPECT_EQ(r, json({{"register", m.reg},
                           {"first", m.first},
                           {"min", m.min},
                           {"max", m.max},
                           {"last", m.last},
                           {"changes", m.changes}}))
            << i;
    }
}

// I/O ports hold what is poked and nothing else moves them: 0x303 changes
// three times, 0x301 and 0x300 twice, 0x302 once.
void ChangePortsAt(unsigned wait)
{
    // The key is the number of the wait, counted from 1. Ports of one wait are listed out of
    // address order, so that the order in the summary cannot simply come from the order of the
    // pokes.
    static const std::map<unsigned, std::vector<uint32_t>> kChangedAt{{1, {0x301, 0x300, 0x303}},
                                                                      {2, {0x303, 0x301, 0x300}},
                                                                      {3, {0x302, 0x303}}};
    const auto ports = kChangedAt.find(wait);
    // Waits that are not in the table leave the ports as they are.
    if (ports == kChangedAt.end()) return;
    // Adding one to what the port holds makes each entry a change whatever the value was before,
    // so the counts follow from the table alone.
    for (uint32_t port : ports->second) VelmSim_Poke(VELMSIM_IO, port, 0, VelmSim_Peek(VELMSIM_IO, port, 0) + 1);
}

// Four samples have three waits between them, one for each entry of the table in ChangePortsAt.
const Args kChangingPortsArgs{L"monitor", L"io", L"0x300-0x303", L"--count", L"4", L"--interval", L"10"};

TEST(VelmctlMonitor, SummaryPutsEqualCountsInAddressOrderWithTheDocumentedFields)
{
    TestSurroundings stepped;
    const VelmctlRun run = Velmctl(Prefixed({L"--json"}, kChangingPortsArgs), stepped.AtEachWait(ChangePortsAt));
    ASSERT_EQ(run.status, 0) << run.err;
    // The summary is copied, because the vector it is taken from ends with this statement.
    const json summary = JsonLines(run.out).back()["summary"];
    std::vector<std::string> fields;
    for (const auto& [field, value] : summary.items()) fields.push_back(field);
    // The JSON library keeps object members sorted by name, so this checks which fields exist and
    // not the order in which they were printed.
    EXPECT_EQ(fields, (std::vector<std::string>{"changed", "device", "samples", "selectors", "time"})) << summary;
    EXPECT_EQ(summary["device"], "io");
    // A space without selectors still has the member, as an empty object.
    EXPECT_EQ(summary["selectors"], json::object());
    EXPECT_EQ(summary["samples"], 4);
    // Three waits of 10 ms.
    EXPECT_EQ(summary["time"], 30);
    std::vector<std::pair<int, int>> order;  // register, changes
    for (const json& changed : summary["changed"]) order.emplace_back(changed["register"], changed["changes"]);
    // 0x300 and 0x301 both have 2 changes and stand in address order, between the 3 of 0x303 and
    // the 1 of 0x302.
    const std::vector<std::pair<int, int>> expected{{0x303, 3}, {0x300, 2}, {0x301, 2}, {0x302, 1}};
    EXPECT_EQ(order, expected);

    // The ports keep what the first run left in them. That does not matter, as the order rests on
    // how often they change and not on their values.
    TestSurroundings steppedAgain;
    const VelmctlRun text = Velmctl(kChangingPortsArgs, steppedAgain.AtEachWait(ChangePortsAt));
    // Reading starts at the heading of the summary, so addresses at the start of earlier lines
    // cannot slip in.
    const size_t rows = text.out.find("register  first");
    ASSERT_NE(rows, std::string::npos) << text.out;
    std::vector<std::string> addresses;
    std::istringstream lines(text.out.substr(rows));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("0x")) addresses.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(addresses, (std::vector<std::string>{"0x0303", "0x0300", "0x0301", "0x0302"})) << text.out;
}

TEST(VelmctlMonitor, TextShowsATablePerSampleWithMarksAndTheSummary)
{
    // The same numbers are repeated in the arguments below and, as 4 registers, 4 samples and 6000
    // ms, in the expected summary text.
    const Sampling run{VELMSIM_EC, 0, 0x60, 0x63, 4, 2000};
    const Samples expected = BoardSamples(run);
    const VelmctlRun text =
        Velmctl({L"monitor", L"ec", L"--range", L"0x60-0x63", L"--count", L"4", L"--interval", L"2000"});
    ASSERT_EQ(text.status, kExitOk) << text.err;
    std::string tables;
    for (unsigned n = 0; n < run.count; ++n) {
        char heading[128];
        // Samples are numbered from 1 but timed from 0, so n = 1 reads "sample 2 at 2000 ms". Each
        // heading but the first has an empty line before it.
        std::snprintf(heading, sizeof heading,
                      "%sec BANK=0x00, sample %u at %u ms (*: changed since the previous sample, +: since the first)\n",
                      n ? "\n" : "", n + 1, n * run.intervalMs);
        std::string table =
            I2cdumpTable(run.first, run.last, 2, [&](uint32_t r) { return expected[n][r - run.first]; });
        // A mark stands in place of the blank before a value.
        for (uint32_t r = run.first; r <= run.last; ++r) {
            const size_t i = r - run.first;
            // A change since the previous sample wins over one since the first. Readings of 5, 7,
            // 7 give a blank, '*' and '+'; a return to 5 after that gives '*'. At n = 0 the first
            // test stops before it would index sample -1, and the second compares the sample with
            // itself, giving the blank.
            const char mark = n && expected[n][i] != expected[n - 1][i] ? '*'
                              : expected[n][i] != expected[0][i]        ? '+'
                                                                        : ' ';
            // The offset skips the heading line, three characters of row label and three
            // characters for each column before this one. For 0x62 that is 3 + 3 * 2 = 9 into the
            // row. It holds for a range within one row of 16, as 0x60-0x63 is.
            table[table.find('\n') + 1 + 3 + 3 * (r % 16)] = mark;
        }
        tables += heading + table;
    }
    // The output is compared in two pieces cut at the length of the expected tables, so nothing
    // between or after them goes unnoticed.
    EXPECT_EQ(text.out.substr(0, tables.size()), tables);
    std::string summary = "\n";
    const std::vector<Moved> moved = MovedRegisters(expected, run.first);
    summary += std::to_string(moved.size()) + " of 4 registers of ec BANK=0x00 changed in 4 samples over 6000 ms:\n"
                                              "register  first min   max   last  changes\n";
    for (const Moved& m : moved) {
        char row[96];
        std::snprintf(row, sizeof row, "0x%02x      0x%02x  0x%02x  0x%02x  0x%02x  %u\n", m.reg, m.first, m.min, m.max,
                      m.last, m.changes);
        summary += row;
    }
    EXPECT_EQ(text.out.substr(tables.size()), summary);
}

TEST(VelmctlMonitor, AtAConsoleRedrawsInPlaceInColour)
{
    // Index [1][1] below is the second sample of the second register, 0x63.
    const Samples expected = BoardSamples({VELMSIM_EC, 0, 0x62, 0x63, 3, 1000});
    // If 0x63 held still between the first two samples, no cell would be due in red and the search
    // below would have nothing to find.
    ASSERT_NE(expected[1][1], expected[0][1]) << "the CPU fan speeds up within a second";
    TestSurroundings console;
    console.AtConsole(true);
    const VelmctlRun run =
        Velmctl({L"monitor", L"ec", L"--range", L"0x62-0x63", L"--count", L"3", L"--interval", L"1000"}, console);
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // Three samples are drawn and the second and third go over the one before, so the cursor moves
    // up twice.
    EXPECT_EQ(console.MovesUp(), 2u);
    char changed[32];
    // The blank before the value stays, with the escape for bold red after it and the reset after
    // the two digits.
    std::snprintf(changed, sizeof changed, " \x1b[1;31m%02x\x1b[0m", expected[1][1]);
    EXPECT_TRUE(Contains(run.out, changed)) << run.out;
    EXPECT_TRUE(Contains(run.out, "(red: changed since the previous sample, yellow: since the first)"));
    // Colour replaces the marks entirely, in the table as well as in the heading that explains
    // them.
    EXPECT_FALSE(Contains(run.out, "*"));

    TestSurroundings plain;
    plain.AtConsole(false);
    const VelmctlRun marked =
        Velmctl({L"monitor", L"ec", L"--range", L"0x62-0x63", L"--count", L"2", L"--interval", L"1000"}, plain);
    // The cursor still moves up once for two samples, so redrawing in place does not depend on the
    // argument of AtConsole. The colour does: with false no escape is printed and the '*' marks
    // return.
    EXPECT_EQ(plain.MovesUp(), 1u);
    EXPECT_FALSE(Contains(marked.out, "\x1b["));
    EXPECT_TRUE(Contains(marked.out, "*")) << marked.out;
}

TEST(VelmctlMonitor, CsvHasAColumnPerRegisterAndARowPerSample)
{
    const Sampling run{VELMSIM_HWM, 0, 0x20, 0x29, 5, 3000};
    const Samples expected = BoardSamples(run);
    const VelmctlRun csv = Velmctl(
        {L"--csv", L"monitor", L"hwm", L"0", L"--range", L"0x20-0x29", L"--count", L"5", L"--interval", L"3000"});
    ASSERT_EQ(csv.status, kExitOk) << csv.err;
    std::istringstream lines(csv.out);
    std::string header;
    // The heading is taken off first, so that the loop below sees rows of numbers alone.
    std::getline(lines, header);
    EXPECT_EQ(header, "time_ms,0x20,0x21,0x22,0x23,0x24,0x25,0x26,0x27,0x28,0x29");
    Samples parsed;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string cell;
        std::getline(cells, cell, ',');
        // parsed.size() is the number of rows read before this one, so the third row has to start
        // with 2 * 3000 = 6000.
        EXPECT_EQ(std::stoul(cell), parsed.size() * run.intervalMs);
        // The remaining cells are read as decimal. A value printed as 0x30 would stop at the x and
        // be taken as 0.
        std::vector<int> sample;
        while (std::getline(cells, cell, ',')) sample.push_back(std::stoi(cell));
        parsed.push_back(sample);
    }
    EXPECT_EQ(parsed, expected);
    // The summary goes beside the table.
    EXPECT_TRUE(Contains(csv.err, "registers of hwm BANK=0x00 changed in 5 samples over 12000 ms:\n")) << csv.err;
}

TEST(VelmctlMonitor, CtrlCEndsTheRunWithItsSummary)
{
    TestSurroundings interrupted;
    interrupted.InterruptAtWait(4);
    // No count is given, so it is the interrupt that ends this run. The interval is left at its
    // default too.
    const VelmctlRun run = Velmctl({L"--json", L"monitor", L"ec", L"--range", L"0x62-0x63"}, interrupted);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    // The interrupt comes in the fourth wait, after the samples at 0, 1000, 2000 and 3000 ms. No
    // fifth sample is taken, which leaves four sample lines and the summary.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3]["time"], 3000);
    EXPECT_EQ(lines[4]["summary"]["samples"], 4);
}

TEST(VelmctlMonitor, SamplesFallDueAtWholeIntervalsHoweverLongTheyTake)
{
    TestSurroundings slow;
    // Each reading of the clock now costs 100 ms. If monitor waited a full interval after each
    // sample, the times would drift apart by more than 1000 ms; the loop below checks the distance
    // between neighbours.
    slow.ReadingsTake(100);
    const VelmctlRun run = Velmctl({L"--json", L"monitor", L"ec", L"--range", L"0x60-0x60", L"--count", L"4"}, slow);
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    for (unsigned n = 1; n < 4; ++n)
        EXPECT_EQ(lines[n]["time"].get<int>() - lines[n - 1]["time"].get<int>(), 1000) << n;
}

TEST(VelmctlMonitor, SingleReadsForTheOtherSpacesAndXXWhereTheyFail)
{
    // This run comes before the count is taken, so the calls that probe makes are left out of it.
    ASSERT_EQ(Velmctl({L"probe"}).status, kExitOk);
    const unsigned before = VelmSim_ExecCount();
    // The third sample's read of port 0x61 fails.
    VelmSim_InjectAfter(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, 5, 1);
    const VelmctlRun run =
        Velmctl({L"--json", L"monitor", L"io", L"0x60-0x61", L"--count", L"3", L"--interval", L"10"});
    EXPECT_EQ(run.status, kExitCallFailed);
    // Three samples of two ports make six calls: one per register, with no second try for the one
    // that failed.
    EXPECT_EQ(VelmSim_ExecCount() - before, 6u);
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    // A list that does not start with a string becomes an array here, with null for the port that
    // failed.
    EXPECT_EQ(lines[2]["values"], json({VelmSim_Peek(VELMSIM_IO, 0x60, 0), nullptr}));
    EXPECT_EQ(lines[2]["time"], 20);
    // Turning unreadable is not a change. Port 0x61 had the same value twice and then none, so it
    // stays out of the list.
    EXPECT_EQ(lines[3]["summary"]["changed"], json::array());
    EXPECT_TRUE(Contains(run.err, "velmctl: some registers could not be read (XX)")) << run.err;
}

TEST(VelmctlMonitor, AFailingBurstIsSaidOnceAndTheRegistersAreReadOneByOne)
{
    // The text stands in for the data of a burst read and is not hexadecimal, so the burst is
    // rejected as bad output.
    VelmSim_SetDataArray(L"zz");
    const VelmctlRun run = Velmctl({L"--json", L"monitor", L"ec", L"--range", L"0x60-0x61", L"--count", L"3"});
    // This is put back before the expectations, so that a failing ASSERT, which leaves the test at
    // once, cannot leave it set for later tests.
    VelmSim_SetDataArray(nullptr);
    // The single reads delivered each value, so the run still counts as a success.
    EXPECT_EQ(run.status, kExitOk);
    // The whole error output is compared. Three samples are taken, so a message repeated for each
    // of them would fail here.
    EXPECT_EQ(run.err, "velmctl: burst_read_ec failed; reading the registers one at a time\n"
                       "velmctl: why: VELM_WMI_STATUS_BAD_OUTPUT\n");
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]["values"], json({VelmSim_Peek(VELMSIM_EC, 0, 0x60), VelmSim_Peek(VELMSIM_EC, 0, 0x61)}));
}

// The folder of the running test program, independent of the current directory.
// velmctl_stepped.exe is expected there and the recordings are written there.
std::filesystem::path TestFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Read in binary, so the text is what the file holds byte for byte. A file that cannot be opened
// gives an empty text.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// velmctl_stepped.exe with its output, in a process of its own that sees
// VELMSIM_REPLAY=recording.
VelmctlRun SteppedVelmctl(const std::wstring& recording, const std::wstring& args)
{
    // The child can use the write ends of the pipes only if they are inheritable. The read ends
    // are taken out of inheritance again below, as they belong to this process.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles set below are ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // The quotes keep a path with spaces in one piece. The text sits in a string of its own
    // because CreateProcessW may write to the command line it is given.
    std::wstring command = L"\"" + (TestFolder() / L"velmctl_stepped.exe").wstring() + L"\" " + args;
    // The child gets a copy of this process's environment as it is when it starts. The variable is
    // therefore set just before and removed right after, so that later children do not see it.
    SetEnvironmentVariableW(L"VELMSIM_REPLAY", recording.c_str());
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"VELMSIM_REPLAY", nullptr);
    // These copies have to go before the reading starts. While this process held a write end open,
    // ReadFile would wait for more after the child had ended, and the test would hang.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) return {-1, "", "velmctl_stepped.exe did not start"};
    // The error output is small; the pipe holds it while the output is read.
    const auto drain = [](HANDLE pipe) {
        std::string text;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
        CloseHandle(pipe);
        return text;
    };
    std::string out = drain(outRead);
    std::string err = drain(errRead);
    // The wait comes after the output is read. A child with more output than the pipe holds would
    // block in writing and never end.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Line ends arrive as the child wrote them; without the carriage returns they compare with the
    // "\n" of the expected texts.
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
    return {int(status), out, err};
}

TEST(VelmctlRecording, ReplayedInAnotherProcessGivesTheRecordedValuesAtTheRecordedTimes)
{
    const std::filesystem::path recording = TestFolder() / L"velmctl_recording_test.jsonl";
    SpeedUpTheCpuFan();
    // The recording is made with the fan at full duty. The other process does not poke it, so
    // equal values there can come only from the recording.
    const VelmctlRun recorded = Velmctl(Prefixed({L"--json", L"--record", recording.wstring()}, kEcFansArgs));
    ASSERT_EQ(recorded.status, kExitOk) << recorded.err;
    const std::vector<json> printed = JsonLines(recorded.out);
    const std::vector<json> written = JsonLines(FileText(recording));
    // The recording holds the sample lines --json prints.
    ASSERT_EQ(written, std::vector<json>(printed.begin(), printed.end() - 1));
    // The format version, which each recorded line carries.
    EXPECT_EQ(written[0]["recording"], 1);

    // Another process, on a board of its own with its CPU fan left alone,
    // whose recorded registers follow the recording.
    const VelmctlRun replayed =
        SteppedVelmctl(recording.wstring(),
                       L"--simulate --json monitor ec --range 0x50-0x65 --count 12 --interval 1000");
    ASSERT_EQ(replayed.status, kExitOk) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(SamplesOf(JsonLines(replayed.out)), SamplesOf(written));
    // The counter-check: the same command without the recording must give other values, or the
    // equality above would prove nothing about the replay.
    const VelmctlRun unreplayed =
        SteppedVelmctl(L"", L"--simulate --json monitor ec --range 0x50-0x65 --count 12 --interval 1000");
    EXPECT_NE(SamplesOf(JsonLines(unreplayed.out)), SamplesOf(written)) << "a board of its own moves otherwise";

    // Between the samples and after the last, the latest sample holds.
    const VelmctlRun between =
        SteppedVelmctl(recording.wstring(),
                       L"--simulate --json monitor ec --range 0x50-0x65 --count 9 --interval 1500");
    const Samples recordedSamples = SamplesOf(written);
    const Samples betweenSamples = SamplesOf(JsonLines(between.out));
    ASSERT_EQ(betweenSamples.size(), 9u) << between.err;
    // The whole division picks the latest recorded sample. n = 3 is at 4500 ms and takes sample 4;
    // n = 8 is at 12000 ms, past the end, and is held at sample 11, the last.
    for (unsigned n = 0; n < betweenSamples.size(); ++n)
        EXPECT_EQ(betweenSamples[n], recordedSamples[std::min<size_t>(n * 1500 / 1000, recordedSamples.size() - 1)])
            << n;
    std::filesystem::remove(recording);
}

TEST(VelmctlRecording, OnlyTheRecordedRegistersFollowTheRecording)
{
    const std::filesystem::path recording = TestFolder() / L"velmctl_partial_recording_test.jsonl";
    // Register 81 is 0x51, the middle one of the three monitored below. The unnamed stream closes
    // at the end of the statement, so the file is complete before the other process opens it.
    std::ofstream(recording) << "{\"recording\":1,\"time\":0,\"device\":\"ec\",\"selectors\":{\"BANK\":0},"
                                "\"first\":81,\"values\":[7]}\n"
                                "{\"recording\":1,\"time\":2000,\"device\":\"ec\",\"selectors\":{\"BANK\":0},"
                                "\"first\":81,\"values\":[null]}\n"
                                "{\"recording\":1,\"time\":3000,\"device\":\"ec\",\"selectors\":{\"BANK\":0},"
                                "\"first\":81,\"values\":[9]}\n";
    const VelmctlRun replayed =
        SteppedVelmctl(recording.wstring(),
                       L"--simulate --json monitor ec --range 0x50-0x52 --count 5 --interval 1000");
    ASSERT_EQ(replayed.status, kExitOk) << replayed.err;
    const Samples samples = SamplesOf(JsonLines(replayed.out));
    ASSERT_EQ(samples.size(), 5u);
    // At 0 and 1000 ms the first line holds, at 2000 ms the null changes nothing, and from 3000 ms
    // on it is 9.
    const int expected51[] = {7, 7, 7, 9, 9};  // null: the register keeps its recorded value
    for (unsigned n = 0; n < 5; ++n) EXPECT_EQ(samples[n][1], expected51[n]) << n;
    // Its neighbours live on as the board has them, from its initial readings.
    EXPECT_EQ(samples[0][0], 48);
    EXPECT_EQ(samples[0][2], 27);
    std::filesystem::remove(recording);
}

TEST(VelmctlRecording, AnUnreadableRecordingIsReportedAndTheBoardStartsWithoutIt)
{
    const std::filesystem::path folder = TestFolder();
    // The places count from 1. In the deep case the object is level 1 and the first bracket, in
    // column 23, is level 2, so column 29 reaches level 8 and column 30 is one too many. The long
    // case starts at 255, so its second value would belong to register 256.
    const struct {
        std::wstring file;
        std::string text;         // null: no file
        const char* problem;      // after the path
        // The one case that uses it asks for 67108865 bytes, a single byte over 64 MiB.
        std::uintmax_t size = 0;  // not 0: the file is made this large, sparse, unread
    } cases[] = {
        {L"velmctl_missing_recording.jsonl", "", ": the file cannot be opened"},
        {L"velmctl_bad_recording.jsonl", "{\"recording\":1,\"time\":0,\"device\":\"ec\",\"selectors\":{\"BANK\":0},\n",
         ":1:62: the text ends where a key should stand"},
        {L"velmctl_future_recording.jsonl", "{\"recording\":2,\"time\":0}\n",
         ":1:14: the sample: recording version 2 is not known (1 is)"},
        {L"velmctl_gpu_recording.jsonl",
         "\n{\"recording\":1,\"time\":0,\"device\":\"gpu\",\"selectors\":{},\"first\":0,\"values\":[1]}\n",
         ":2:34: the sample: unknown device \"gpu\""},
        {L"velmctl_long_recording.jsonl",
         "{\"recording\":1,\"time\":0,\"device\":\"ec\",\"selectors\":{\"BANK\":0},\"first\":255,\"values\":[1,2]}\n",
         ":1:70: the sample: \"values\" go past the last register of ec"},
        {L"velmctl_empty_recording.jsonl", "\n", ": the recording holds no register value"},
        {L"velmctl_malformed_recording.jsonl",
         "{\"recording\":1,\"time\":0-5,\"device\":\"ec\",\"selectors\":{\"BANK\":0},\"first\":0,\"values\":[7]}\n",
         ":1:24: ',' or '}' was expected"},
        {L"velmctl_deep_recording.jsonl", "{\"recording\":1,\"deep\":" + std::string(1000, '[') + "\n",
         ":1:30: nested deeper than 8 levels"},
        {L"velmctl_twice_recording.jsonl",
         "{\"recording\":1,\"time\":0,\"time\":5,\"device\":\"ec\",\"selectors\":{\"BANK\":0},\"first\":0,"
         "\"values\":[7]}\n",
         ":1:25: the key \"time\" stands twice in one object"},
        {L"velmctl_huge_time_recording.jsonl",
         "{\"recording\":1,\"time\":9007199254740993,\"device\":\"ec\",\"selectors\":{\"BANK\":0},\"first\":0,"
         "\"values\":[7]}\n",
         ":1:23: the number 9007199254740993 is not below 2^53, the largest a JSON number holds exactly"},
        {L"velmctl_large_recording.jsonl", "{", ": the file is larger than a recording may be (64 MiB)",
         (std::uintmax_t(64) << 20) + 1},
    };
    // The yardstick for the cases below: what the same command prints when no recording is
    // involved.
    const VelmctlRun board = SteppedVelmctl(L"", L"--simulate --json monitor ec --range 0x50-0x53 --count 2");
    ASSERT_EQ(board.status, kExitOk) << board.err;
    for (const auto& c : cases) {
        const std::filesystem::path path = folder / c.file;
        // An empty text creates no file, which is how the first case gets a missing one. The case
        // of an empty recording therefore needs a line break as its text.
        if (!c.text.empty()) std::ofstream(path, std::ios::binary) << c.text;
        // This has to follow the write, since resize_file needs a file that exists.
        if (c.size) std::filesystem::resize_file(path, c.size);
        const VelmctlRun run =
            SteppedVelmctl(path.wstring(), L"--simulate --json monitor ec --range 0x50-0x53 --count 2");
        // A recording that cannot be used is reported but does not fail the command.
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.err, "velmctl: --simulate: VELMSIM_REPLAY=" + Narrow(path.wstring()) + c.problem + "\n");
        EXPECT_EQ(run.out, board.out) << "the board as without a recording";
        // In the missing-file case there is nothing to delete, and remove then returns false
        // instead of throwing.
        std::filesystem::remove(path);
    }
}

TEST(VelmctlRecording, AFileThatCannotBeWrittenIsASetUpError)
{
    // The file cannot be created because its folder does not exist.
    const std::wstring nowhere = (TestFolder() / L"no such folder" / L"recording.jsonl").wstring();
    const VelmctlRun run = Velmctl({L"monitor", L"ec", L"--count", L"1", L"--record", nowhere});
    EXPECT_EQ(run.status, kExitSetup);
    // Not even one sample is printed, so the recording has to be opened before monitoring shows
    // anything.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmctl: cannot write the recording " + Narrow(nowhere) + "\n");
}

}  // namespace
