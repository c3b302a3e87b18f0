/*
 * Converts between percent and register values by counting steps from the slow end, so an inverted
 * range differs only in the bound it counts from.
 */
#include "duty_range.h"

#include <algorithm>
#include <cmath>

namespace velmd {

namespace {

// Steps from the slowest end, whichever way the register counts.
double Span(const DutyRange& range)
{
    return double(range.high) - double(range.low);
}

}  // namespace

uint32_t RawOfPercent(const DutyRange& range, double percent)
{
    // Inverted 0-255 at 25 percent: 63.75 steps round to 64, giving raw 191.
    const double steps = std::round(std::clamp(percent, 0.0, 100.0) / 100 * Span(range));
    return range.inverted ? uint32_t(double(range.high) - steps) : uint32_t(double(range.low) + steps);
}

double PercentOfRaw(const DutyRange& range, uint32_t raw)
{
    // Without steps the division below has no meaning.
    if (Span(range) <= 0) return 0;
    const double held = std::clamp(double(raw), double(range.low), double(range.high));
    const double steps = range.inverted ? double(range.high) - held : held - double(range.low);
    return steps / Span(range) * 100;
}

}  // namespace velmd
