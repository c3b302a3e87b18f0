/*
 * Times the library in eight scenarios and prints a table for each, with the goal beside the
 * figures where there is one. Scenarios() hands out the list and the caller runs the entries in
 * order with one Settings. A failed call does not stop a scenario; it adds to failedCalls, which
 * FailedCalls() reports at the end. The simulated firmware's delay is shared by the whole process,
 * so a scenario that changes it sets it back to 0 before it returns.
 */
#include "bench/scenarios.h"

#include "bench/bursts.h"
#include "bench/csv_file.h"
#include "bench/debug_lines.h"
#include "bench/empty_export.h"
#include "bench/host_threads.h"
#include "bench/machine.h"
#include "bench/memory_probe.h"
#include "bench/raw_client.h"
#include "bench/timing.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Atomic because the host threads of ThreadScaling can count failures at the same moment.
std::atomic<unsigned> failedCalls{0};

// Counts a failure and goes on, so that a batch keeps its number of calls and its loop stays
// short.
void Expect(bool succeeded)
{
    if (!succeeded) ++failedCalls;
}

double Micro(double seconds)
{
    return seconds * 1e6;
}
double Nano(double seconds)
{
    return seconds * 1e9;
}
double Mega(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// ---- 1. library overhead ----

// Where the debug lines go and what the firmware costs while rows are measured.
struct OverheadCase {
    const char* title;
    // When true, a LinesTakenInProcess handler is in place while the case's rows are measured.
    bool linesTakenInProcess;
    unsigned firmwareDelay;  // microseconds a call
    // With 2000 calls a batch, a divisor of 8 leaves 250.
    unsigned callsDivisor;   // slower calls, fewer of them a batch
};

// The goal printed at the end applies to the cases whose lines go to the system; the in-process
// case takes most of the line's cost away to show what is left.
constexpr OverheadCase kOverheadCases[] = {
    {"debug lines to the system, nobody listening (a host's usual case)", false, 0, 1},
    {"debug lines taken by an in-process handler (the library's own work shows)", true, 0, 1},
    {"debug lines to the system, firmware delay 100 us a call (a costlier firmware)", false, 100, 8},
};

// An operation timed through the library and through the raw client; line
// is the debug line the library writes for it on success.
struct OverheadOperation {
    const char* name;
    const wchar_t* line;
    // Both sides are called through a plain function pointer, so the indirection costs them the
    // same.
    bool (*library)(uint8_t index);
    bool (*raw)(RawClient& raw, uint8_t index);
};

constexpr OverheadOperation kOverheadOperations[] = {
    {"read_ec", L"[VELMWMIManager] [ReadEC] ExecMethod read_ec Successful.",
     [](uint8_t index) {
         uint8_t data = 0;
         return read_ec(index, &data);
     },
     [](RawClient& raw, uint8_t index) {
         uint8_t data = 0;
         return raw.ReadEc(index, data);
     }},
    {"write_ec", L"[VELMWMIManager] [WriteEC] ExecMethod Successful.",
     [](uint8_t index) { return write_ec(index, index); },
     [](RawClient& raw, uint8_t index) { return raw.WriteEc(index, index); }},
};

// Library, raw client, the line alone, and the raw client writing the line
// after each call: the line's cost where it is paid, between firmware calls.
void OverheadRow(const OverheadOperation& op, RawClient& raw, unsigned n, unsigned repetitions)
{
    // Interleaving lets a slow spell of the machine fall on all four alike, which matters because
    // the row compares them by small differences. The register index is the call number cut to a
    // byte, so it wraps after 255.
    const std::vector<double> t = MedianSecondsInterleaved(repetitions, n,
                                                           {[&](unsigned i) { Expect(op.library(uint8_t(i))); },
                                                            [&](unsigned i) { Expect(op.raw(raw, uint8_t(i))); },
                                                            [&](unsigned) { OutputDebugStringW(op.line); },
                                                            [&](unsigned i) {
                                                                // Call first, then line: the two are timed as a pair
                                                                // because a line between firmware calls may cost
                                                                // other than one in a tight loop.
                                                                Expect(op.raw(raw, uint8_t(i)));
                                                                OutputDebugStringW(op.line);
                                                            }});
    // The medians are for n calls; from here on they are seconds a call.
    const double library = t[0] / n, plain = t[1] / n, line = t[2] / n, withLine = t[3] / n;
    std::printf("%-9s %9.2f us %9.2f us %6.3f %9.2f us %9.2f us %6.3f %7.0f %%\n", op.name, Micro(library),
                Micro(plain), library / plain, Micro(line), Micro(withLine), library / withLine,
                100 * (withLine - plain) / (library - plain));
}

void LibraryOverhead(const Settings& s)
{
    RawClient raw;
    if (!raw.Connect()) {
        std::printf("the raw client could not connect\n");
        // Counted as a failure so that the benchmark's exit code shows the missing table.
        ++failedCalls;
        return;
    }
    std::printf(
        "\"line\": the call's one OutputDebugStringW alone; \"raw+line\": the raw client writing that line "
        "after each call;\n\"share\": the line's part of library - raw; the four take turns, 16 calls at a time\n");
    std::printf("%-9s %12s %12s %6s %12s %12s %6s %9s\n", "", "library", "raw WMI", "ratio", "line", "raw+line",
                "ratio", "share");
    for (const OverheadCase& c : kOverheadCases) {
        const unsigned calls = s.callsPerBatch / c.callsDivisor;
        std::printf("-- %s; %u calls a batch\n", c.title, calls);
        // Lives for one turn of the loop: its destructor removes the handler, so the next case's
        // lines go to the system again.
        std::optional<LinesTakenInProcess> taken;
        if (c.linesTakenInProcess) taken.emplace();
        VelmSim_SetDelay(c.firmwareDelay);
        for (const OverheadOperation& op : kOverheadOperations) OverheadRow(op, raw, calls, s.repetitions);
        // Shows the finished case while the next one runs.
        std::fflush(stdout);
    }
    // Without this the last case's 100 us would slow the scenarios that follow.
    VelmSim_SetDelay(0);
    std::printf("goal: library / raw+line <= 1.02 (second ratio column), with the lines to the system\n");
}

// ---- 2. the gate ----

void Gate(const Settings& s)
{
    // A call here takes nanoseconds, so a batch needs far more of them than the other scenarios to
    // be measurable.
    const unsigned n = s.gateCalls;
    // The two loops differ in the function called and nothing else, so loop and check weigh on
    // both sides of the ratio.
    const std::vector<double> t = MedianSeconds(s.repetitions, {[&] {
                                                                    for (unsigned i = 0; i < n; ++i)
                                                                        Expect(IsSupportVELMWMI());
                                                                },
                                                                [&] {
                                                                    for (unsigned i = 0; i < n; ++i)
                                                                        Expect(EmptyExport());
                                                                }});
    // 5,000,000 calls in 0.01 s print as 2.00 ns a call and 500.0 million calls/s.
    std::printf("IsSupportVELMWMI on a connected library: %.2f ns a call, %.1f million calls/s (%u a batch)\n",
                Nano(t[0] / n), 1e-6 * n / t[0], n);
    std::printf("an empty export of another DLL:          %.2f ns a call; ratio %.2f\n", Nano(t[1] / n), t[0] / t[1]);
    std::printf("goal: ratio <= 1.3 (the gate every request passes)\n");
}

// ---- 3. burst scaling ----

// Small bursts are repeated in a batch up to this many elements.
constexpr uint32_t kElementsPerBatch = 1u << 16;
// Repetitions of the million-element bursts: long, and steady from run to run.
constexpr unsigned kLargeBurstRepetitions = 3;

// Median seconds of one burst of count elements.
double SecondsPerBurst(const Burst& burst, BurstArrays& arrays, uint32_t count, const Settings& s)
{
    // With callsPerBatch at 2000, a count of 16 would give 4096 bursts and is held to 1000, a
    // count of 4096 gives 16, and 2^20 divides to 0 and is raised to 1.
    const uint32_t bursts = std::clamp<uint32_t>(kElementsPerBatch / count, 1, s.callsPerBatch / 2);
    // The smaller of the two wins, so a run with few repetitions does not get more of them for its
    // large bursts.
    const unsigned repetitions =
        count >= kMillionElements ? std::min(s.repetitions, kLargeBurstRepetitions) : s.repetitions;
    // The median is of a whole batch; dividing by bursts gives one burst.
    return MedianSeconds(repetitions, {[&] {
                             for (uint32_t b = 0; b < bursts; ++b) Expect(burst.run(arrays, count));
                         }})[0] /
           bursts;
}

// From the first count whose elements outweigh the call (a burst costs at
// least two of one element): the largest per-element time over the smallest.
struct Flatness {
    // The count at which the comparison starts; smaller ones are dominated by the fixed cost of a
    // call.
    uint32_t from;
    // 1.0 means that every compared count costs the same per element.
    double spread;
};

// counts and perElement run in parallel, and counts must not be empty.
Flatness FlatnessOf(const std::vector<uint32_t>& counts, const std::vector<double>& perElement, double oneElement)
{
    // Used when no count reaches the limit: the last one is then compared with itself and the
    // spread is 1.
    size_t first = counts.size() - 1;
    for (size_t i = 0; i < counts.size(); ++i) {
        // If one element costs 10 us, the limit is 20 us: 16 elements at 0.7 us make 11.2 us and
        // are passed over, 256 at 0.1 us make 25.6 us and start the range.
        if (perElement[i] * counts[i] >= 2 * oneElement) {
            first = i;
            break;
        }
    }
    // Starts at first, so the expensive small counts before it cannot widen the spread.
    const auto [low, high] = std::minmax_element(perElement.begin() + first, perElement.end());
    return {counts[first], *high / *low};
}

// One CSV file of a figure of every burst: a row a count, a column a burst.
void WriteBurstCsv(const Settings& s, const char* name, const std::vector<uint32_t>& counts,
                   const std::vector<std::vector<double>>& figureOf)  // [burst][count]
{
    std::vector<std::string> header{"count"};
    // The columns follow kBursts, so figureOf must hold its bursts in that same order.
    for (const Burst& burst : kBursts) header.push_back(burst.name);
    // Needs no check for a missing directory: rows then go nowhere.
    CsvFile csv(s.csvDirectory, name, header);
    for (size_t c = 0; c < counts.size(); ++c) {
        std::vector<double> row;
        // Turns the table round: figureOf is stored by burst, the file is written by count.
        for (const auto& figures : figureOf) row.push_back(figures[c]);
        csv.Row(counts[c], row);
    }
}

void BurstScaling(const Settings& s)
{
    // One set of arrays serves all counts, so the largest must come last in burstCounts.
    BurstArrays arrays(s.burstCounts.back());
    std::vector<std::vector<double>> nanosecondsOf;  // per element, [burst][count]
    std::printf("ns per element; \"1 element\": us of a whole burst of one; \"flat from\": the first count "
                "whose burst costs two of one element;\n\"spread\": slowest / fastest per element from there on\n");
    std::printf("%-19s %10s", "", "1 element");
    for (uint32_t count : s.burstCounts) std::printf(" %9u", count);
    std::printf(" %10s %7s\n", "flat from", "spread");
    for (const Burst& burst : kBursts) {
        // A burst of one is nearly all call and hardly any element, which makes it the measure for
        // "flat from".
        const double oneElement = SecondsPerBurst(burst, arrays, 1, s);
        std::vector<double> perElement;
        // Seconds per burst divided by its elements: 65536 elements in 6.5536 ms are 100 ns each.
        for (uint32_t count : s.burstCounts) perElement.push_back(SecondsPerBurst(burst, arrays, count, s) / count);
        const Flatness flatness = FlatnessOf(s.burstCounts, perElement, oneElement);
        // The reference holds until the next emplace_back, which comes with the next burst.
        std::vector<double>& nanoseconds = nanosecondsOf.emplace_back();
        for (double t : perElement) nanoseconds.push_back(Nano(t));
        std::printf("%-19s %7.2f us", burst.name, Micro(oneElement));
        for (double ns : nanoseconds) std::printf(" %9.1f", ns);
        std::printf(" %10u %6.2fx\n", flatness.from, flatness.spread);
        std::fflush(stdout);
    }
    std::printf("goal: spread <= 2x (building and decoding the texts are linear)\n");
    WriteBurstCsv(s, "burst_cost.csv", s.burstCounts, nanosecondsOf);
}

// ---- 3b. bursts against the raw client ----

const Burst& BurstNamed(const char* name)
{
    // name must be one of kBursts: the search result is used directly, with nothing returned for
    // an unknown name.
    return *std::find_if(std::begin(kBursts), std::end(kBursts),
                         [&](const Burst& burst) { return std::strcmp(burst.name, name) == 0; });
}

// Two raw clients: "fresh" builds its request for each call (digit by
// digit) and decodes a read's answer, as any client must; "prebuilt" sends
// a text built beforehand and decodes nothing, the floor of the transport.
// Both write the library's line after each call. The goal is set against
// the fresh one: the library's ratio to it is what its codec and call
// sequence cost a host; to the prebuilt one, all that it adds.
void BurstsAgainstRaw(const Settings& s)
{
    // As in BurstScaling, the largest count must be the last.
    BurstArrays arrays(s.rawComparisonCounts.back());
    std::printf("the same EC bursts from the raw client: \"fresh\" builds each request and decodes the answer,\n"
                "\"prebuilt\" sends a text built beforehand and decodes nothing; all take turns\n");
    std::printf("%-16s %10s %12s %12s %12s %8s %9s\n", "", "elements", "library", "raw fresh", "raw prebuilt", "/fresh",
                "/prebuilt");
    for (const char* name : {"burst_read_ec", "burst_write_ec"}) {
        const Burst& library = BurstNamed(name);
        // The raw twin is found by prefix, "burst_read_ec" with "raw_burst_read_ec", so the names
        // in kBursts must keep this pairing. The result refers to the table, not to the temporary
        // string.
        const Burst& fresh = BurstNamed((std::string("raw_") + name).c_str());
        // A write has no result characters, which is how the table marks it.
        const bool read = library.resultChars != 0;
        const wchar_t* line = read ? L"[VELMWMIManager] [BurstReadEC] ExecMethod Successful."
                                   : L"[VELMWMIManager] [BurstWriteEC] ExecMethod Successful.";
        for (uint32_t count : s.rawComparisonCounts) {
            // Built here, outside the timed batches, so that the prebuilt row pays nothing for
            // encoding; null data asks for a read's text.
            const BstrHolder text = RawClient::EcBurstText(arrays.banks.data(), arrays.indexes.data(), count,
                                                           read ? nullptr : arrays.data.data());
            // From 524,288 elements on, 15 repetitions become max(5, 9) = 9; a run of 3 also gets
            // 9 here, since one burst a batch makes for noisy figures.
            const unsigned repetitions =
                count >= kMillionElements / 2 ? std::max(s.repetitions / 3, 9u) : s.repetitions;
            // 1000 elements give 65 bursts a batch, 1,000,000 give one.
            const uint32_t bursts = std::max<uint32_t>(1, kElementsPerBatch / count);
            auto batchOf = [&](const Burst& burst) {
                // Copies the function pointer and the two counts, so the batch does not depend on
                // the Burst reference passed in; only the arrays are shared.
                return [&arrays, run = burst.run, bursts, count] {
                    for (uint32_t b = 0; b < bursts; ++b) Expect(run(arrays, count));
                };
            };
            const std::vector<double> t =
                MedianSeconds(repetitions, {batchOf(library), batchOf(fresh), [&] {
                                                for (uint32_t b = 0; b < bursts; ++b) {
                                                    Expect(BurstRawClient().SendEcBurst(text.Get(), count, read));
                                                    // The fresh client's entry in kBursts writes this
                                                    // line as well, so neither raw column is spared its
                                                    // cost.
                                                    OutputDebugStringW(line);
                                                }
                                            }});
            // The batch times are divided for the printed microseconds; the ratios need no
            // division, since all three batches hold the same number of bursts.
            std::printf("%-16s %10u %9.1f us %9.1f us %9.1f us %8.3f %9.3f\n", name, count, Micro(t[0] / bursts),
                        Micro(t[1] / bursts), Micro(t[2] / bursts), t[0] / t[1], t[0] / t[2]);
            std::fflush(stdout);
        }
    }
    std::printf("goal: /fresh <= 1.05 at 10^3 and 10^6 elements, reads and writes\n");
}

// ---- 4. burst against singles ----

void BurstAgainstSingles(const Settings& s)
{
    constexpr uint32_t kRegisters = 256;
    // 256 elements cover each index once, with the bank going round through 0 to 15.
    BurstArrays registers(kRegisters);
    std::printf("%-22s %12s %14s %9s\n", "firmware delay a call", "one burst", "256 read_hwm", "singles/burst");
    // The delay falls on each firmware call, so at 100 us the 256 single reads wait at least 25.6
    // ms in total; the burst's advantage grows with a costlier firmware.
    for (unsigned delay : {0u, 100u}) {
        VelmSim_SetDelay(delay);
        const std::vector<double> t =
            MedianSeconds(s.repetitions,
                          {[&] {
                               // Both sides read the same registers into the same array, so the
                               // work differs in the number of calls alone.
                               Expect(burst_read_hwm(registers.banks.data(), registers.indexes.data(), kRegisters,
                                                     registers.data.data()));
                           },
                           [&] {
                               for (uint32_t i = 0; i < kRegisters; ++i)
                                   Expect(read_hwm(registers.banks[i], registers.indexes[i], &registers.data[i]));
                           }});
        std::printf("%19u us %9.1f us %11.1f us %12.1fx\n", delay, Micro(t[0]), Micro(t[1]), t[1] / t[0]);
    }
    VelmSim_SetDelay(0);
}

// ---- 5. and 6. threads ----

using HwmRead = bool(__stdcall*)(uint8_t bank, uint8_t index, uint8_t* data);

// Shared by the plain, threaded and multi-host measurements. The byte read is dropped and lives on
// the caller's stack, so threads running this together share no buffer.
void ReadHwmCalls(HwmRead read, unsigned calls)
{
    uint8_t data = 0;
    for (unsigned i = 0; i < calls; ++i) Expect(read(uint8_t(i % 16), uint8_t(i), &data));
}

DWORD WINAPI EmptyThread(void*)
{
    return 0;
}

// Waits for the thread to finish before the next starts, as a threaded request does with its
// worker; the thread's body is empty, so what is timed is its creation, scheduling and end.
void StartAndWaitForEmptyThread()
{
    const HANDLE thread = CreateThread(nullptr, 0, EmptyThread, nullptr, 0, nullptr);
    Expect(thread != nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void ThreadedAgainstPlain(const Settings& s)
{
    // Two of the three batches start a thread for each call, so they are kept short: 2000 calls a
    // batch become 100.
    const unsigned n = s.callsPerBatch / 20;
    const std::vector<double> t =
        MedianSeconds(s.repetitions, {[&] { ReadHwmCalls(read_hwm, n); }, [&] { ReadHwmCalls(read_hwm_thread, n); },
                                      [&] {
                                          for (unsigned i = 0; i < n; ++i) StartAndWaitForEmptyThread();
                                      }});
    std::printf("%u calls a batch\n", n);
    std::printf("read_hwm                     %9.2f us a call\n", Micro(t[0] / n));
    // With 25 us for a plain read and 75 us for a threaded one, this prints 50.00 us added and
    // 3.0x.
    std::printf("read_hwm_thread              %9.2f us a call: %.2f us added by its worker (%.1fx)\n", Micro(t[1] / n),
                Micro((t[1] - t[0]) / n), t[1] / t[0]);
    std::printf("CreateThread + wait, empty   %9.2f us: the part of that the thread's start and end take\n",
                Micro(t[2] / n));
}

struct ScalingColumn {
    const char* name;
    HwmRead read;
    // Installs the in-process handler for this column, to show how far the debug lines hold back
    // scaling.
    bool linesTakenInProcess;
    unsigned callsDivisor;  // a serialised column needs fewer calls for the same time
};

constexpr ScalingColumn kScalingColumns[] = {
    {"read_hwm", read_hwm, false, 1},
    {"read_hwm lines in-proc", read_hwm, true, 1},
    {"read_hwm_thread", read_hwm_thread, false, 8},
};

constexpr unsigned kScalingDelay = 200;  // microseconds of firmware time a call
// The first entry is the baseline of the speedups, so it must stay 1.
constexpr unsigned kThreadCounts[] = {1, 2, 4, 8};

// Calls a second from threads host threads.
double Throughput(const ScalingColumn& column, unsigned threads, const Settings& s)
{
    // 200 calls with a divisor of 8 become 25; the floor of 1 keeps a small setting from dividing
    // to no calls at all.
    const unsigned calls = std::max(1u, s.callsPerThread / column.callsDivisor);
    // Declared before hosts and so destroyed after it: the handler stays until the host threads
    // have been joined.
    std::optional<LinesTakenInProcess> taken;
    if (column.linesTakenInProcess) taken.emplace();
    // The threads start here, before the timing. The lambda refers to column and calls, which both
    // outlive hosts.
    HostThreads hosts(threads, [&] { ReadHwmCalls(column.read, calls); });
    // One round is threads * calls reads: 8 threads with 200 calls make 1600, and in 0.05 s that
    // is 32,000 calls/s.
    return threads * calls / MedianSeconds(s.repetitions, {[&] { hosts.Round(); }})[0];
}

void ThreadScaling(const Settings& s)
{
    // A fixed firmware time gives calls something to overlap in; without it the processor's own
    // work would set the limit.
    VelmSim_SetDelay(kScalingDelay);
    std::printf("%u logical processors; up to %u calls a thread; firmware delay %u us a call, so at most %.0f "
                "calls/s a thread\n",
                LogicalProcessors(), s.callsPerThread, kScalingDelay, 1e6 / kScalingDelay);
    std::printf("calls/s  %-7s", "threads");
    for (const ScalingColumn& column : kScalingColumns) std::printf(" %22s %8s", column.name, "speedup");
    std::printf("\n");
    std::vector<double> single(std::size(kScalingColumns));
    for (unsigned threads : kThreadCounts) {
        std::printf("         %-7u", threads);
        for (size_t c = 0; c < std::size(kScalingColumns); ++c) {
            const double perSecond = Throughput(kScalingColumns[c], threads, s);
            // The first row stores its own figure as the baseline, so it prints 1.00x; later rows
            // divide by it.
            if (threads == kThreadCounts[0]) single[c] = perSecond;
            std::printf(" %22.0f %7.2fx", perSecond, perSecond / single[c]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    VelmSim_SetDelay(0);
    std::printf("read_hwm should grow with threads; read_hwm_thread is one request at a time by design\n");
}

// ---- 7. memory ----

void Memory(const Settings& s)
{
    // Also guards the back() calls below, which need at least one count.
    if (s.memoryCounts.empty()) {
        std::printf("skipped (--quick)\n");
        return;
    }
    std::printf("each burst in a process of its own; peak working set added by the burst, MB = 2^20 bytes;\n"
                "\"texts\": the request and result texts of the largest\n");
    std::printf("%-19s", "");
    for (uint32_t count : s.memoryCounts) std::printf(" %10u", count);
    std::printf(" %9s %11s\n", "texts MB", "WS / texts");
    std::vector<std::vector<double>> megabytesOf;  // [burst][count]
    for (const Burst& burst : kBursts) {
        std::printf("%-19s", burst.name);
        std::vector<double> megabytes;
        for (uint32_t count : s.memoryCounts) {
            // Starts at zero because a child that fails may leave it wholly or partly unset.
            MemoryPeak added{};
            if (!ProbeInChild(burst.name, count, added)) {
                ++failedCalls;
                // A failed probe shows as 0.0, which keeps the columns in line; the failure count
                // marks the figures as void.
                added.workingSet = 0;
            }
            megabytes.push_back(Mega(double(added.workingSet)));
            std::printf(" %10.1f", megabytes.back());
            std::fflush(stdout);
        }
        // At 2^20 elements a read's 4 + 2 characters of two bytes make 12 MB, and a write's 6 make
        // the same.
        const double texts = double(s.memoryCounts.back()) * (burst.requestChars + burst.resultChars) * sizeof(wchar_t);
        // Compares the largest count with its own texts: a peak of 15 MB over 12 MB prints 1.25x.
        std::printf(" %9.1f %10.2fx\n", Mega(texts), megabytes.back() / Mega(texts));
        megabytesOf.push_back(megabytes);
    }
    std::printf("goal: a read's peak <= 1.4x its texts, a write's <= 2.0x (the library's rows)\n");
    WriteBurstCsv(s, "burst_memory.csv", s.memoryCounts, megabytesOf);
}

// Run and printed in this order; a new scenario needs an entry here and a function that takes the
// Settings.
constexpr Scenario kScenarios[] = {
    {"1. Library overhead per call, against a raw WMI client in the same process", LibraryOverhead},
    {"2. The gate on a connected library", Gate},
    {"3. Burst scaling", BurstScaling},
    {"3b. Bursts against a raw WMI client in the same process", BurstsAgainstRaw},
    {"4. 256 hardware-monitor registers: one burst against 256 single reads", BurstAgainstSingles},
    {"5. Threaded against plain requests", ThreadedAgainstPlain},
    {"6. Scaling across host threads", ThreadScaling},
    {"7. Peak memory of large bursts", Memory},
};

}  // namespace

std::span<const Scenario> Scenarios()
{
    // The span points at an array that lasts as long as the program, so a caller may keep it.
    return kScenarios;
}

unsigned FailedCalls()
{
    // A snapshot, complete once the scenarios have returned, since their threads are joined by
    // then.
    return failedCalls;
}
