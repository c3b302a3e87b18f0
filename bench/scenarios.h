// The measurements, one table row each, run in order on a connected library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Settings {
    unsigned repetitions;     // timed runs of every batch; the median is kept
    unsigned callsPerBatch;   // single-register calls in one batch
    unsigned gateCalls;       // IsSupportVELMWMI calls in one batch
    unsigned callsPerThread;  // in the scaling runs
    std::vector<uint32_t> burstCounts;
    std::vector<uint32_t> rawComparisonCounts;  // bursts set against the raw client
    std::vector<uint32_t> memoryCounts;         // burst sizes probed for peak memory; none: skipped
    std::string csvDirectory;                   // where the CSV files go; empty: none
};

struct Scenario {
    const char* title;
    void (*run)(const Settings&);
};

std::span<const Scenario> Scenarios();

// Library calls that returned false during the run: any makes the figures void.
unsigned FailedCalls();
