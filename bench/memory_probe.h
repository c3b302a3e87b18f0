// Peak memory of one burst of a million elements. A peak counter never comes
// down, so each burst is measured in a fresh process of the benchmark.
#pragma once

// Bytes a burst added to the peak working set and to the peak private
// commit (PeakPagefileUsage), over the process just before it.
struct MemoryPeak {
    long workingSet;
    long commit;
};

// Runs the benchmark again with --memory-probe burstName; false when it failed.
bool ProbeInChild(const char* burstName, MemoryPeak& added);

// The child's side, on a connected library: one burst, the figures to stdout.
int RunMemoryProbe(const char* burstName);
