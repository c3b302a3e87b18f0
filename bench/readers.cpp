// velm_reader_bench: the board's file readers at their limits.  How long a
// profile of 100,000 voltages takes to check, and what a recording at its
// size limit costs in time and in peak memory, for a recording as velmctl
// writes it and for one of registers never met twice.  It measures and
// prints; it is no test.
#include "board/board_profile.h"
#include "board/replay.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned kVoltages = 100000;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PeakMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PeakPagefileUsage) / (1 << 20);
}

double CommitMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PagefileUsage) / (1 << 20);
}

void CheckManyVoltages()
{
    std::string text = R"({"velmsim-board": 1, "name": "many", "identification": {"maker": "m", "product": "p",)"
                       R"( "bios": "b"}, "voltages": [)";
    for (unsigned i = 0; i < kVoltages; ++i)
        text += (i ? ",\n" : "") + std::string(R"({"label": "V)") + std::to_string(i) +
                R"(", "space": "hwm", "register": )" + std::to_string(i % 256) + R"(, "nominal": 1})";
    text += "]}";
    const auto start = std::chrono::steady_clock::now();
    const velmsim::ProfileLoad load = velmsim::ParseBoardProfile(text, "many.json", text.size());
    std::printf("profile of %u voltages (%.1f MiB): checked in %.3f s: %s\n", kVoltages,
                double(text.size()) / (1 << 20), SecondsSince(start), load.problem.substr(0, 80).c_str());
}

// Lines of 256 registers until the text is size bytes: the same bank again
// and again (as velmctl records), or every line new addresses of memory.
std::string Recording(uint64_t size, bool distinct)
{
    std::string text;
    text.reserve(size_t(size));
    for (uint64_t line = 0;; ++line) {
        std::string sample = R"({"recording":1,"time":)" + std::to_string(line * 500) +
                             (distinct ? R"(,"device":"mem","selectors":{},"first":)" + std::to_string(line * 256)
                                       : std::string(R"(,"device":"hwm","selectors":{"BANK":0},"first":0)")) +
                             R"(,"values":[)";
        for (unsigned i = 0; i < 256; ++i) sample += (i ? "," : "") + std::to_string((line + i) % 256);
        sample += "]}\n";
        if (text.size() + sample.size() > size) break;
        text += sample;
    }
    return text;
}

void ReplayAtLimit(uint64_t size, bool distinct)
{
    const std::string text = Recording(size, distinct);
    const double before = CommitMiB();
    const auto start = std::chrono::steady_clock::now();
    try {
        const velmsim::Replay replay = velmsim::Replay::Parse(text);
        std::printf(
            "recording of %.0f MiB, %s: read in %.2f s, peak %.0f MiB over the text's %.0f MiB, %zu registers\n",
            double(text.size()) / (1 << 20), distinct ? "registers met once" : "one bank again", SecondsSince(start),
            PeakMiB() - before, double(text.size()) / (1 << 20), replay.Registers());
    } catch (const velmsim::ReplayError& error) {
        std::printf("recording of %.0f MiB: refused in %.2f s: %s\n", double(text.size()) / (1 << 20),
                    SecondsSince(start), error.message.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Each recording in a process of its own (--recording SIZE DISTINCT): a peak never comes down.
    if (argc == 4 && std::string(argv[1]) == "--recording") {
        ReplayAtLimit(std::stoull(argv[2]), std::string(argv[3]) == "1");
        return 0;
    }
    CheckManyVoltages();
    for (const bool distinct : {false, true})
        for (const uint64_t size : {velmsim::kMaxRecordingBytes / 4, velmsim::kMaxRecordingBytes}) {
            std::fflush(stdout);
            const std::string command =
                std::string("\"") + argv[0] + "\" --recording " + std::to_string(size) + " " + (distinct ? "1" : "0");
            if (std::system(command.c_str()) != 0)
                std::printf("the recording of %llu bytes failed\n", (unsigned long long)size);
        }
    return 0;
}
