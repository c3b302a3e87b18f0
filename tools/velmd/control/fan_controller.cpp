/*
 * Decides one fan's duty from readings and a clock passed in. Step looks for a fault in order: the
 * interface, the sources, the last write, then a stall. A fault sets the failsafe duty; only a
 * step without one reaches Follow, which moves the duty toward the curve. The caller writes the
 * duty and reports it through Written before the next Step, because a write fault holds later
 * steps in failsafe until a write succeeds. state_.duty is both the result and the origin of the
 * next step's rate limit.
 */
#include "fan_controller.h"

#include <algorithm>
#include <utility>

namespace velmd {

namespace {

struct CauseName {
    FailsafeCause cause;
    std::string_view name;
};

constexpr CauseName kCauseNames[] = {
    {FailsafeCause::kNone, "none"},
    {FailsafeCause::kSourceReadFailed, "source_read_failed"},
    {FailsafeCause::kSourceImplausible, "source_implausible"},
    {FailsafeCause::kSourceStuck, "source_stuck"},
    {FailsafeCause::kWriteFailed, "write_failed"},
    {FailsafeCause::kReadBackDiffers, "read_back_differs"},
    {FailsafeCause::kStalled, "stalled"},
    {FailsafeCause::kInterfaceUnusable, "interface_unusable"},
};

}  // namespace

std::string_view NameOf(FailsafeCause cause)
{
    for (const CauseName& row : kCauseNames)
        if (row.cause == cause) return row.name;
    return "unknown";
}

const std::vector<FailsafeCause>& FailsafeCauses()
{
    // Built on the first call and kept, so callers may hold the reference; kNone is left out
    // because it is no fault.
    static const std::vector<FailsafeCause> causes = [] {
        std::vector<FailsafeCause> all;
        for (const CauseName& row : kCauseNames)
            if (row.cause != FailsafeCause::kNone) all.push_back(row.cause);
        return all;
    }();
    return causes;
}

double CurveDuty(const std::vector<CurvePoint>& points, double celsius)
{
    // Without a curve the fan runs at full speed.
    if (points.empty()) return 100;
    if (celsius <= points.front().celsius) return points.front().percent;
    for (size_t i = 1; i < points.size(); ++i) {
        const CurvePoint& a = points[i - 1];
        const CurvePoint& b = points[i];
        if (celsius > b.celsius) continue;
        if (b.celsius <= a.celsius) return b.percent;
        // Between 40 C at 30 percent and 60 C at 70 percent, 45 C gives 30 + 40 * 5 / 20 = 40
        // percent.
        return a.percent + (b.percent - a.percent) * (celsius - a.celsius) / (b.celsius - a.celsius);
    }
    return points.back().percent;
}

FanController::FanController(FanSettings settings, double initialDuty)
    : settings_(std::move(settings)), lastValues_(settings_.sources.size()), changedAt_(settings_.sources.size(), 0)
{
    state_.duty = initialDuty;
    state_.target = initialDuty;
}

double FanController::Step(double now, const FanReadings& readings)
{
    // The first step has no elapsed time, and a clock that goes back counts as none, so the rates
    // then allow no movement.
    const double seconds = lastStep_ ? std::max(0.0, now - *lastStep_) : 0;
    lastStep_ = now;
    FailsafeCause cause = readings.interfaceUsable ? SourceFault(now, readings) : FailsafeCause::kInterfaceUnusable;
    if (cause == FailsafeCause::kNone) cause = writeFault_;
    // The stall is watched in failsafe too: its alarm lasts while the fan stands.
    if (Stalled(now, readings) && cause == FailsafeCause::kNone) cause = FailsafeCause::kStalled;
    if (cause != FailsafeCause::kNone) {
        EnterFailsafe(cause);
        return state_.duty;
    }
    state_.cause = FailsafeCause::kNone;
    Follow(now, seconds, readings);
    return state_.duty;
}

std::optional<double> FanController::Written(WriteOutcome outcome)
{
    if (outcome == WriteOutcome::kWritten) {
        // The next Step may leave failsafe again, if nothing else is wrong.
        writeFault_ = FailsafeCause::kNone;
        return std::nullopt;
    }
    writeFault_ = outcome == WriteOutcome::kFailed ? FailsafeCause::kWriteFailed : FailsafeCause::kReadBackDiffers;
    // A failsafe duty that did not take is not tried again in the same step;
    // the fault that brought the fan there stays its cause.
    if (state_.cause != FailsafeCause::kNone) return std::nullopt;
    // The fan was following its curve until now, so its failsafe duty goes back to the caller to
    // be written without waiting for the next step.
    EnterFailsafe(writeFault_);
    return state_.duty;
}

// Goes through all sources even after a fault, so the change times of the others stay current. A
// failed read outranks the other faults; between implausible and stuck, the first found stays.
FailsafeCause FanController::SourceFault(double now, const FanReadings& readings)
{
    FailsafeCause fault = FailsafeCause::kNone;
    std::optional<double> highest;
    for (size_t i = 0; i < lastValues_.size(); ++i) {
        // A source missing from the readings counts as a failed read.
        const std::optional<double> value = i < readings.sources.size() ? readings.sources[i] : std::nullopt;
        if (!value) {
            fault = FailsafeCause::kSourceReadFailed;
            continue;
        }
        if (*value < settings_.plausibleCelsius[0] || *value > settings_.plausibleCelsius[1]) {
            if (fault == FailsafeCause::kNone) fault = FailsafeCause::kSourceImplausible;
            continue;
        }
        // The first value differs from the empty one held before, so the stuck time starts with
        // the first reading.
        if (lastValues_[i] != value) {
            lastValues_[i] = value;
            changedAt_[i] = now;
        } else if (settings_.stuckSeconds > 0 && now - changedAt_[i] >= settings_.stuckSeconds &&
                   fault == FailsafeCause::kNone) {
            fault = FailsafeCause::kSourceStuck;
        }
        highest = std::max(highest.value_or(*value), *value);
    }
    // With no usable source the last temperature stays in the state.
    if (highest) state_.celsius = *highest;
    return fault;
}

bool FanController::Stalled(double now, const FanReadings& readings)
{
    // state_.duty is still the previous step's here, the one the fan has had time to answer. A fan
    // without a speed reading never counts as standing.
    const bool standing = readings.rpm && *readings.rpm <= 0 && state_.duty > settings_.startDuty;
    if (!standing) {
        standingSince_.reset();
        state_.stalled = false;
        return false;
    }
    if (!standingSince_) standingSince_ = now;
    const bool stalled = now - *standingSince_ >= settings_.stallSeconds;
    // Counted only as the alarm begins, so a long stall adds one.
    if (stalled && !state_.stalled) ++state_.alarms;
    state_.stalled = stalled;
    return stalled;
}

void FanController::Follow(double now, double seconds, const FanReadings& readings)
{
    // With a hysteresis of 2 and 60 held, 59 leaves 60 in place, while 57 lowers the held value to
    // 59.
    const double t = state_.celsius;
    // Backlash: up at once, down only once the temperature has fallen by the
    // hysteresis, so a flicker about one point does not move the fan.
    if (!held_ || t > state_.heldCelsius)
        state_.heldCelsius = t;
    else if (t < state_.heldCelsius - settings_.hysteresisCelsius)
        state_.heldCelsius = t + settings_.hysteresisCelsius;
    held_ = true;

    const double curve = manualDuty_ ? *manualDuty_ : CurveDuty(settings_.curve, state_.heldCelsius);
    // Zero passes by the clamp, or a minimum duty would keep the fan from stopping. A manual duty
    // obeys the same limits.
    state_.target = curve <= 0 ? 0 : std::clamp(curve, settings_.minDuty, settings_.maxDuty);
    const double step =
        std::clamp(state_.target - state_.duty, -settings_.fallRate * seconds, settings_.riseRate * seconds);
    double duty = state_.duty + step;
    // No duty between 0 and the minimum is given out: with a minimum of 20, a fan starting from 0
    // goes straight to 20, and one stopping drops from 20 to 0.
    if (duty > 0 && duty < settings_.minDuty) duty = state_.target <= 0 ? 0 : settings_.minDuty;

    // A standing fan may not start at a low duty: it gets its start duty for
    // a while, then falls to its curve through the fall rate.
    const bool standing = state_.duty <= 0 || (readings.rpm && *readings.rpm <= 0);
    // The spinningUp check keeps a fan that still stands from pushing the end of its spin-up back
    // at each step.
    if (state_.target > 0 && standing && !state_.spinningUp && duty < settings_.startDuty)
        spinUpUntil_ = now + settings_.spinUpSeconds;
    state_.spinningUp = state_.target > 0 && now < spinUpUntil_;
    if (state_.spinningUp) duty = std::max(duty, settings_.startDuty);
    state_.duty = duty;
}

void FanController::EnterFailsafe(FailsafeCause cause)
{
    if (state_.cause == FailsafeCause::kNone) ++state_.failsafes;
    state_.cause = cause;
    // Set at once, outside the rates; after recovery the rates lead from here to the curve.
    state_.duty = settings_.failsafeDuty;
    state_.spinningUp = false;
    spinUpUntil_ = 0;
}

}  // namespace velmd
