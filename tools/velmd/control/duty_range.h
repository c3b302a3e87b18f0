// A fan's duty register as the board takes it, and the mapping between a
// duty in percent and its raw value.  Portable: the controller and its
// tests build without a Windows header.
#pragma once

#include <cstdint>

namespace velmd {

// Raw values from low (the slowest end) to high (full speed); inverted
// boards count the other way, so low is then full speed.  One or two bytes.
struct DutyRange {
    uint32_t low = 0;
    uint32_t high = 100;
    bool inverted = false;
    unsigned bytes = 1;
};

// The raw value nearest to percent, which is held to 0-100 first.
uint32_t RawOfPercent(const DutyRange& range, double percent);

// The percent a raw value stands for; raw values beyond the range count as
// its nearer end, as the boards treat them.
double PercentOfRaw(const DutyRange& range, uint32_t raw);

}  // namespace velmd
