// The ranges of what the living board holds, one row a quantity: the
// profile reader refuses values outside them, the living board keeps its
// state within them and the state file saves and reads them back.  One
// table, so that whatever a profile allows the board can hold and save.
#pragma once

#include <algorithm>
#include <cmath>

namespace velmsim {

struct ValueRange {
    const char* name;  // what a message calls it
    double low, high;

    bool Holds(double value) const { return value >= low && value <= high; }
    // NaN, which no range holds, becomes low: the board never saves one.
    double Clamp(double value) const { return std::isnan(value) ? low : std::clamp(value, low, high); }
};

// A fan's speed: a stopped fan (0) to what two bytes of rpm show.
inline constexpr ValueRange kRpmRange{"rpm", 0, 65535};
// A temperature: absolute zero to what any sensor reads; the state file
// writes it as a decimal and reads it back whole.
inline constexpr ValueRange kCelsiusRange{"degrees Celsius", -273.15, 1000};
// A lag or a stretch of the load pattern.
inline constexpr ValueRange kSecondsRange{"seconds", 0.01, 3600};
// A temperature's change with load or airflow: any sensor's whole span.
inline constexpr ValueRange kCelsiusSpanRange{"degrees Celsius", -1273.15, 1273.15};
// A load, from idle to full.
inline constexpr ValueRange kLoadRange{"load", 0, 1};
// A duty as a share of its raw range, in percent (a firmware curve's points).
inline constexpr ValueRange kPercentRange{"percent", 0, 100};
// A raw duty, in one or two bytes.
inline constexpr ValueRange kRawDutyRange{"raw duty", 0, 65535};

}  // namespace velmsim
