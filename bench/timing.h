// Wall-clock timing by QueryPerformanceCounter; every figure is a median.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

inline double Now()
{
    static const double ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart);
    }();
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return double(ticks.QuadPart) / ticksPerSecond;
}

inline double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Median seconds of one run of each batch. The batches take turns within a
// repetition, so a drift of the machine weighs on all of them alike; one
// untimed round first warms caches and heaps.
inline std::vector<double> MedianSeconds(unsigned repetitions, std::initializer_list<std::function<void()>> batches)
{
    for (const auto& batch : batches) batch();
    std::vector<std::vector<double>> samples(batches.size());
    for (unsigned r = 0; r < repetitions; ++r) {
        size_t i = 0;
        for (const auto& batch : batches) {
            const double start = Now();
            batch();
            samples[i++].push_back(Now() - start);
        }
    }
    std::vector<double> medians;
    for (auto& series : samples) medians.push_back(Median(std::move(series)));
    return medians;
}

// Median seconds of calls calls of each operation, the operations taking
// turns a few calls at a time: what drifts from one call to the next (under
// Wine, a debug line costs more when the wineserver runs on another
// processor) weighs on all of them alike, and the clock is read seldom
// enough to cost nothing that shows.
inline std::vector<double> MedianSecondsInterleaved(unsigned repetitions, unsigned calls,
                                                    std::initializer_list<std::function<void(unsigned)>> operations)
{
    constexpr unsigned kTurn = 16;  // calls of one operation between two clock readings
    std::vector<std::vector<double>> samples(operations.size());
    for (unsigned r = 0; r <= repetitions; ++r) {  // round 0 warms up, untimed
        std::vector<double> sums(operations.size(), 0.0);
        for (unsigned first = 0; first < calls; first += kTurn) {
            const unsigned end = std::min(calls, first + kTurn);
            size_t k = 0;
            for (const auto& operation : operations) {
                const double start = Now();
                for (unsigned i = first; i < end; ++i) operation(i);
                sums[k++] += Now() - start;
            }
        }
        if (r == 0) continue;
        for (size_t k = 0; k < sums.size(); ++k) samples[k].push_back(sums[k]);
    }
    std::vector<double> medians;
    for (auto& series : samples) medians.push_back(Median(std::move(series)));
    return medians;
}
