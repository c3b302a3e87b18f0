// The fan controller core on its own: curve, hysteresis, response rates,
// spin-up and the failsafe, stepped through time by hand; the loop around it
// while a board call hangs.
#include "control_loop.h"
#include "cpu_fan_settings.h"
#include "fan_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>

using velmd::CurvePoint;
using velmd::FailsafeCause;
using velmd::FanController;
using velmd::FanReadings;
using velmd::FanSettings;
using velmd::WriteOutcome;

namespace {

FanReadings At(double celsius, double rpm = 1500)
{
    return {{celsius}, rpm, true};
}

}  // namespace

TEST(FanCurve, LinearBetweenPointsAndFlatBeyond)
{
    const std::vector<CurvePoint> curve = {{30, 0}, {40, 30}, {80, 100}};
    const struct {
        double celsius, percent;
    } cases[] = {{-10, 0}, {30, 0}, {35, 15}, {40, 30}, {60, 65}, {80, 100}, {120, 100}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(velmd::CurveDuty(curve, c.celsius), c.percent) << c.celsius << " degrees";
}

// A ramp up and down: the rise rate limits the climb, the hysteresis holds
// the duty until the temperature has fallen 3 degrees, the fall rate the descent.
TEST(FanResponse, RampUpAndDownThroughHysteresisAndRates)
{
    FanController fan(CpuFanSettings(), 30);
    fan.Step(0, At(40));
    EXPECT_DOUBLE_EQ(fan.Step(1, At(80)), 40) << "one second at 10 %/s from 30";
    EXPECT_DOUBLE_EQ(fan.Step(2, At(80)), 50);
    for (int t = 3; t <= 9; ++t) fan.Step(t, At(80));
    EXPECT_DOUBLE_EQ(fan.State().duty, 100) << "the top after 7 s";

    EXPECT_DOUBLE_EQ(fan.Step(10, At(78)), 100) << "2 degrees down is within the hysteresis";
    EXPECT_DOUBLE_EQ(fan.State().heldCelsius, 80);
    EXPECT_DOUBLE_EQ(fan.Step(11, At(70)), 98) << "falls at 2 %/s";
    EXPECT_DOUBLE_EQ(fan.State().heldCelsius, 73) << "the curve reads 3 degrees above while falling";
    EXPECT_DOUBLE_EQ(fan.State().target, 30 + 1.75 * 33);
    EXPECT_DOUBLE_EQ(fan.Step(12, At(72)), 96) << "a 2-degree flicker up does not turn it";
    EXPECT_DOUBLE_EQ(fan.State().heldCelsius, 73);
    EXPECT_DOUBLE_EQ(fan.Step(13, At(74)), 94) << "above the held point the curve follows at once";
    EXPECT_DOUBLE_EQ(fan.State().heldCelsius, 74);
}

TEST(FanResponse, ZeroStopsAndMinimumHoldsTheRest)
{
    FanSettings s = CpuFanSettings();
    s.curve = {{30, 0}, {31, 10}, {80, 100}};
    s.fallRate = 100;
    FanController fan(s, 60);
    fan.Step(0, At(60));
    EXPECT_DOUBLE_EQ(fan.Step(1, At(31)), 20) << "a low duty of the curve is held at the minimum";
    EXPECT_DOUBLE_EQ(fan.Step(2, At(20)), 0) << "the curve's 0 stops the fan";
}

TEST(FanSpinUp, StandingFanGetsItsStartDutyThenFallsToTheCurve)
{
    FanSettings s = CpuFanSettings();
    s.curve = {{30, 0}, {40, 25}, {80, 100}};
    FanController fan(s, 0);
    EXPECT_DOUBLE_EQ(fan.Step(0, At(25, 0)), 0) << "stopped by the curve";
    EXPECT_DOUBLE_EQ(fan.Step(1, At(40, 0)), 50) << "a standing fan starts at the start duty, beyond the rise rate";
    EXPECT_TRUE(fan.State().spinningUp);
    EXPECT_DOUBLE_EQ(fan.Step(2, At(40, 400)), 50) << "held for the spin-up time";
    EXPECT_DOUBLE_EQ(fan.Step(3, At(40, 900)), 48) << "then down to the curve at the fall rate";
    EXPECT_FALSE(fan.State().spinningUp);
    EXPECT_EQ(fan.State().cause, FailsafeCause::kNone) << "0 rpm at the start duty is no stall";
}

namespace {

struct FaultCase {
    FailsafeCause cause;
    FanReadings (*readings)(int t);       // from t = 5 on
    std::optional<WriteOutcome> written;  // what the writes do from t = 5 on
    int detectedAt;
};

// The sensor flickers a degree while it lives.
FanReadings Alive(int t)
{
    return At(50 + t % 2);
}

const FaultCase kFaults[] = {
    {FailsafeCause::kSourceReadFailed,
     [](int) {
         return FanReadings{{std::nullopt}, 1500, true};
     },
     {},
     5},
    {FailsafeCause::kSourceImplausible, [](int) { return At(200); }, {}, 5},
    {FailsafeCause::kSourceImplausible, [](int) { return At(-60); }, {}, 5},
    {FailsafeCause::kSourceStuck, [](int) { return At(50); }, {}, 9},  // last changed at t = 4
    {FailsafeCause::kWriteFailed, Alive, WriteOutcome::kFailed, 5},
    {FailsafeCause::kReadBackDiffers, Alive, WriteOutcome::kReadBackDiffers, 5},
    {FailsafeCause::kStalled, [](int t) { return At(50 + t % 2, 0); }, {}, 8},  // 3 s at 0 rpm
    {FailsafeCause::kInterfaceUnusable,
     [](int t) {
         return FanReadings{{50.0 + t % 2}, 1500, false};
     },
     {},
     5},
};

// One step as the loop makes it: the duty Step gives, or the failsafe duty
// a failed write asks for at once.
double LoopStep(FanController& fan, int t, const FanReadings& readings, WriteOutcome outcome)
{
    const double duty = fan.Step(t, readings);
    return fan.Written(outcome).value_or(duty);
}

}  // namespace

// Every cause reaches the failsafe duty in the step that sees it, and the fan
// comes back from it through the fall rate, not in one jump.
TEST(FanFailsafe, EveryCauseWithinOneStepAndBackThroughTheRate)
{
    FanSettings s = CpuFanSettings();
    s.startDuty = 40;
    s.stuckSeconds = 5;
    for (const FaultCase& c : kFaults) {
        const std::string name(velmd::NameOf(c.cause));
        FanController fan(s, 40);
        for (int t = 0; t < 5; ++t) LoopStep(fan, t, Alive(t), WriteOutcome::kWritten);
        ASSERT_DOUBLE_EQ(fan.State().duty, 49.25) << name << ": on the curve at 51 degrees before the fault";
        int t = 5;
        for (; t < c.detectedAt; ++t)
            EXPECT_LT(LoopStep(fan, t, c.readings(t), c.written.value_or(WriteOutcome::kWritten)), 100) << name << t;
        EXPECT_DOUBLE_EQ(LoopStep(fan, t, c.readings(t), c.written.value_or(WriteOutcome::kWritten)), 100) << name;
        EXPECT_EQ(fan.State().cause, c.cause) << name;
        EXPECT_EQ(fan.State().failsafes, 1u) << name;
        EXPECT_EQ(fan.State().stalled, c.cause == FailsafeCause::kStalled) << name << ": the stall alarm";

        // A write fault clears with the first write that takes: one more step.
        double duty = 0;
        for (int k = 0; k < 2 && fan.State().cause != FailsafeCause::kNone; ++k) {
            ++t;
            duty = LoopStep(fan, t, Alive(t), WriteOutcome::kWritten);
        }
        EXPECT_EQ(fan.State().cause, FailsafeCause::kNone) << name << ": cleared";
        EXPECT_DOUBLE_EQ(duty, 98) << name << ": back at the fall rate";
        EXPECT_EQ(fan.State().alarms, c.cause == FailsafeCause::kStalled ? 1u : 0u) << name;
    }
}

TEST(FanFailsafe, HighestOfSeveralSourcesAndAnyOneFailing)
{
    FanSettings s = CpuFanSettings();
    s.sources = {"CPU package", "VRM"};
    FanController fan(s, 30);
    fan.Step(0, {{45.0, 60.0}, 1500, true});
    EXPECT_DOUBLE_EQ(fan.State().celsius, 60) << "the highest source counts";
    fan.Step(1, {{70.0, 60.0}, 1500, true});
    EXPECT_DOUBLE_EQ(fan.State().celsius, 70);
    EXPECT_DOUBLE_EQ(fan.Step(2, {{70.0, std::nullopt}, 1500, true}), 100) << "one source lost is a fault";
    EXPECT_EQ(fan.State().cause, FailsafeCause::kSourceReadFailed);
}

namespace {

// A board whose duty write waits until the test lets it go, as a firmware
// call that hangs does.
class HangingBoard : public velmd::FanBoard {
public:
    bool Usable() override { return true; }
    void Read() override {}
    std::optional<double> Celsius(size_t) override { return 50; }
    std::optional<double> Rpm(size_t) override { return 1500; }
    std::optional<double> Duty(size_t) override { return 50; }
    WriteOutcome WriteDuty(size_t, double) override
    {
        entered.set_value();
        released.get_future().wait();
        return WriteOutcome::kWritten;
    }
    bool HandBack(size_t) override { return true; }

    std::promise<void> entered, released;
};

}  // namespace

// Reports and steering go on while a board call hangs in the loop's step.
TEST(FanLoop, AHangingBoardCallLeavesReportsAndSteeringFree)
{
    HangingBoard board;
    velmd::ControlSettings settings{1000, {{0, {0}, CpuFanSettings()}}};
    velmd::ControlLoop loop(settings, board, false, [](const std::string&) {});
    std::thread step([&] { loop.Step(1); });
    board.entered.get_future().wait();
    auto report = std::async(std::launch::async, [&] { return loop.Report().size(); });
    auto steer = std::async(std::launch::async, [&] { return loop.SetManualDuty("CPU fan", 60); });
    // Generous: a lock held over the board call would never let them through.
    const bool answered = report.wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
                          steer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    board.released.set_value();
    step.join();
    ASSERT_TRUE(answered) << "a report or a steering request waited for the hanging call";
    EXPECT_EQ(report.get(), 1u);
    EXPECT_TRUE(steer.get());
}
