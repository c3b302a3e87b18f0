#include "bench/fan_control.h"

#include "bench/timing.h"
#include "control_loop.h"
#include "library_board.h"
#include "supervisor.h"
#include "velmsim.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kCpuFanDuty = 0x60;
constexpr uint32_t kCpuPackage = 0x50;
constexpr double kCool = 40, kHot = 80;  // the curve's ends: 30 % and 100 %

velmd::ControlSettings CpuFanControl()
{
    velmd::FanSettings s;
    s.fan = "CPU fan";
    s.sources = {"CPU package"};
    s.curve = {{kCool, 30}, {kHot, 100}};
    s.riseRate = 1000;  // the step's whole duty in one interval: the figure is the loop's, not the rate's
    s.fallRate = 1000;
    s.hysteresisCelsius = 0;
    return {velmd::ControlSettings{}.intervalMs, {{0, {2}, s}}};
}

uint64_t Duty()
{
    return VelmSim_Peek(VELMSIM_EC, 0, kCpuFanDuty);
}

// Seconds until the duty register holds want; a negative figure when it
// did not within 5 s.
double WaitForDuty(uint64_t want)
{
    const double start = Now();
    while (Duty() != want) {
        if (Now() - start > 5) return -1;
        Sleep(1);
    }
    return Now() - start;
}

}  // namespace

void FanControl(const Settings& settings)
{
    const velmsim::BoardProfile profile = velmsim::DefaultBoardProfile();
    velmd::LibraryBoard board(profile);
    velmd::ControlLoop loop(CpuFanControl(), board, false, [](const std::string&) {});
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread control([&] { velmd::RunControlLoop(loop, stop, nullptr, [](const std::string&) {}); });

    // Steps at random points of the interval: the figure spans its whole phase.
    std::mt19937 random(7);
    std::vector<double> latencies;
    const unsigned steps = std::max(3u, settings.repetitions);
    for (unsigned i = 0; i < steps; ++i) {
        const bool rising = i % 2 == 0;
        VelmSim_Poke(VELMSIM_EC, 0, kCpuPackage, uint64_t(rising ? kCool : kHot));
        WaitForDuty(rising ? 30 : 100);
        Sleep(std::uniform_int_distribution<DWORD>(0, loop.Settings().intervalMs)(random));
        VelmSim_Poke(VELMSIM_EC, 0, kCpuPackage, uint64_t(rising ? kHot : kCool));
        latencies.push_back(WaitForDuty(rising ? 100 : 30));
    }
    const bool missed = std::any_of(latencies.begin(), latencies.end(), [](double s) { return s < 0; });
    std::printf("interval %u ms, %u temperature steps at random points of it\n", loop.Settings().intervalMs, steps);
    std::printf("step to duty written: median %.0f ms, max %.0f ms%s\n", Median(latencies) * 1000,
                *std::max_element(latencies.begin(), latencies.end()) * 1000, missed ? " (a step was missed)" : "");

    SetEvent(stop);
    control.join();
    CloseHandle(stop);

    // A step's cost, timed step by step (the process's CPU times read 0
    // under Wine): reading the board, the controller, the write and its
    // read-back, the simulated firmware's work included.
    std::vector<double> costs;
    for (unsigned i = 0; i < settings.callsPerThread; ++i) {
        const double start = Now();
        loop.Step(start);
        costs.push_back(Now() - start);
    }
    const double step = Median(costs);
    std::printf("a control step: median %.0f us, %.3f %% of one core at the interval\n", step * 1e6,
                step / (loop.Settings().intervalMs / 1000.0) * 100);
    std::printf("goal: the new duty within one interval of the step; a loop that costs under 1 %% of a core\n");
}
