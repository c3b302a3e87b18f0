// velm_bench: figures of VELM_WMI.dll against the simulated firmware, in one
// process under Wine (or Windows). Prints tables; it passes or fails nothing.
//   velm_bench [--quick] [--csv DIRECTORY]
//     --quick: fewer repetitions; million-element bursts only against the raw client
//     --csv:   also write the burst figures as CSV files into DIRECTORY
#include "bench/bursts.h"
#include "bench/machine.h"
#include "bench/memory_probe.h"
#include "bench/scenarios.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const Settings kFull{15,
                     2000,
                     5000000,
                     200,
                     {16, 256, 4096, 65536, kMillionElements},
                     {1000, 1000000},
                     {1u << 16, 1u << 18, kMillionElements},
                     {}};
const Settings kQuick{3, 400, 1000000, 40, {16, 256, 4096, 65536}, {1000, 1000000}, {}, {}};

// The simulated firmware in place of WMI, call recording off, then the
// library's one connection, made here in the multithreaded apartment.
bool ConnectToSimulatedFirmware()
{
    if (!VelmSim_Activate()) {
        std::fprintf(stderr, "velm_bench: the simulated firmware could not be activated\n");
        return false;
    }
    VelmSim_SetRecording(FALSE);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!IsSupportVELMWMI()) {
        std::fprintf(stderr, "velm_bench: the library did not connect to the simulated firmware\n");
        return false;
    }
    return true;
}

int RunAll(const Settings& settings, bool quick)
{
    std::printf("velm_bench: VELM_WMI.dll against velmsim.dll%s\n", quick ? " (--quick)" : "");
    PrintMachine();
    std::printf("figures:   median of %u timed runs after one untimed run\n", settings.repetitions);
    for (const Scenario& scenario : Scenarios()) {
        std::printf("\n== %s\n", scenario.title);
        scenario.run(settings);
        std::fflush(stdout);
    }
    const unsigned failed = FailedCalls();
    if (failed) std::printf("\n%u calls failed: the figures above are void\n", failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--memory-probe") == 0)
        return ConnectToSimulatedFirmware() ? RunMemoryProbe(argv[2], uint32_t(std::strtoul(argv[3], nullptr, 10))) : 1;
    bool quick = false;
    std::string csvDirectory;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
            csvDirectory = argv[++i];
        } else {
            std::fprintf(stderr, "usage: velm_bench [--quick] [--csv DIRECTORY]\n");
            return 2;
        }
    }
    if (!ConnectToSimulatedFirmware()) return 1;
    Settings settings = quick ? kQuick : kFull;
    settings.csvDirectory = csvDirectory;
    return RunAll(settings, quick);
}
