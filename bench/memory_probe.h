// Peak memory of one large burst. A peak counter never comes down, so each
// burst is measured in a fresh process of the benchmark.
#pragma once

#include <cstdint>

// Bytes a burst added to the peak working set and to the peak private
// commit (PeakPagefileUsage), over the process just before it.
struct MemoryPeak {
    long workingSet;
    long commit;
};

// Runs the benchmark again with --memory-probe burstName count; false when it failed.
bool ProbeInChild(const char* burstName, uint32_t count, MemoryPeak& added);

// The child's side, on a connected library: one burst, the figures to stdout.
int RunMemoryProbe(const char* burstName, uint32_t count);
