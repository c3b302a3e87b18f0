/*
 * Steps a FanController per fan against a FanBoard: readings go in, a duty comes out, the duty is
 * written and the outcome goes back to the controller, which may answer with a failsafe duty. The
 * thread that steps the loop makes the board calls, while others may read reports or steer. They
 * meet at the mutex, which guards the controllers, written_ and rpm_. These three and
 * settings_.fans share one index.
 */
#include "control_loop.h"

#include <cstdio>
#include <utility>

namespace velmd {

namespace {

// The causes that a failed call of the board is behind, whose reason the board can say.
bool FromAFailedCall(FailsafeCause cause)
{
    return cause == FailsafeCause::kSourceReadFailed || cause == FailsafeCause::kWriteFailed ||
           cause == FailsafeCause::kReadBackDiffers || cause == FailsafeCause::kInterfaceUnusable;
}

std::string Percent(double duty)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", duty);
    return text;
}

}  // namespace

ControlLoop::ControlLoop(ControlSettings settings, FanBoard& board, bool dryRun, LogLine log)
    : settings_(std::move(settings)), board_(board), dryRun_(dryRun), log_(std::move(log)),
      written_(settings_.fans.size()), rpm_(settings_.fans.size())
{
    const bool usable = board_.Usable();
    for (const ControlledFan& fan : settings_.fans) {
        // A duty that cannot be read starts the fan from its failsafe duty: the safe side.
        const std::optional<double> now = usable ? board_.Duty(fan.fan) : std::nullopt;
        controllers_.emplace_back(fan.settings, now.value_or(fan.settings.failsafeDuty));
    }
}

void ControlLoop::Step(double now)
{
    // Asked once, so the fans of a step all get the same answer. They are stepped even when it is
    // false: their controllers then get empty readings and can choose the failsafe.
    const bool usable = board_.Usable();
    if (usable) board_.Read();
    for (size_t i = 0; i < controllers_.size(); ++i) StepFan(i, now, usable);
}

void ControlLoop::StepFan(size_t i, double now, bool usable)
{
    const ControlledFan& fan = settings_.fans[i];
    FanReadings readings;
    readings.interfaceUsable = usable;
    for (size_t source : fan.sources) readings.sources.push_back(usable ? board_.Celsius(source) : std::nullopt);
    readings.rpm = usable ? board_.Rpm(fan.fan) : std::nullopt;
    // The lock is held for the controller only, never over a board call: a
    // call that hangs must not stop the reports that say so.
    FanState before, after;
    double duty = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rpm_[i] = readings.rpm;
        before = controllers_[i].State();
        duty = controllers_[i].Step(now, readings);
        after = controllers_[i].State();
    }
    // Logged on the change to stalled, not at each step of a lasting stall, and with the duty from
    // before this step, the one the fan stood still at.
    if (after.stalled && !before.stalled)
        log_("fan " + fan.settings.fan + ": stall alarm: 0 rpm at " + Percent(before.duty) + " for " +
             std::to_string(int(fan.settings.stallSeconds)) + " s");
    Write(i, duty);
    LogChange(i, before.cause);
}

// A failed write leads to at most one more. If 45 % fails and the controller answers 80, then 80
// is written and recorded; should that fail too, the answer to it is dropped and the step goes on.
void ControlLoop::Write(size_t i, double duty)
{
    // A dry run reports success to the controller, so it goes on as if the board had taken the
    // duty.
    if (dryRun_) {
        log_("fan " + settings_.fans[i].settings.fan + ": would write " + Percent(duty));
        Record(i, duty, WriteOutcome::kWritten);
        return;
    }
    const size_t fan = settings_.fans[i].fan;
    // A failed write puts the fan in failsafe at once, in this same step.
    if (const std::optional<double> failsafe = Record(i, duty, board_.WriteDuty(fan, duty)))
        Record(i, *failsafe, board_.WriteDuty(fan, *failsafe));
}

std::optional<double> ControlLoop::Record(size_t i, double duty, WriteOutcome outcome)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A failed write leaves the last good duty in the report.
    if (outcome == WriteOutcome::kWritten) written_[i] = duty;
    return controllers_[i].Written(outcome);
}

void ControlLoop::LogChange(size_t i, FailsafeCause before)
{
    FanState state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state = controllers_[i].State();
    }
    // The earlier cause was taken ahead of the controller's step, so a change made by the step or
    // by the write after it shows up here, once.
    if (state.cause == before) return;
    const std::string& name = settings_.fans[i].settings.fan;
    if (state.cause == FailsafeCause::kNone)
        log_("fan " + name + ": back on its curve (" + std::string(NameOf(before)) + " cleared)");
    else {
        // For other causes the board's text might tell of an unrelated failure in the same step.
        const std::string problem = FromAFailedCall(state.cause) ? board_.LastProblem() : std::string();
        log_("fan " + name + ": failsafe (" + std::string(NameOf(state.cause)) + "): " + Percent(state.duty) +
             (problem.empty() ? "" : " (" + problem + ")"));
    }
}

size_t ControlLoop::HandBackAll()
{
    if (dryRun_) return 0;
    size_t handed = 0;
    for (const ControlledFan& fan : settings_.fans) {
        // One fan that fails does not keep the rest from being handed back.
        const bool done = board_.HandBack(fan.fan);
        handed += done;
        log_("fan " + fan.settings.fan + (done ? ": handed back to the firmware" : ": could not be handed back"));
    }
    return handed;
}

std::vector<FanReport> ControlLoop::Report() const
{
    // Locked once for the list, though a step locks per fan, so a report may mix fans already
    // stepped with fans still to come.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<FanReport> reports;
    for (size_t i = 0; i < controllers_.size(); ++i) {
        const FanController& c = controllers_[i];
        reports.push_back({c.Settings().fan, c.State(), written_[i], rpm_[i], c.ManualDuty(), c.Settings().curve});
    }
    return reports;
}

bool ControlLoop::SetManualDuty(const std::string& fan, std::optional<double> duty)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (FanController& c : controllers_)
        if (c.Settings().fan == fan) {
            c.SetManualDuty(duty);
            return true;
        }
    return false;
}

bool ControlLoop::SetCurve(const std::string& fan, std::vector<CurvePoint> curve)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (FanController& c : controllers_)
        if (c.Settings().fan == fan) {
            c.SetCurve(std::move(curve));
            return true;
        }
    return false;
}

}  // namespace velmd
