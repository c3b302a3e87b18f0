// The control loop on the simulated board, through the library, on a
// stepped board clock: the CPU fan (duty ec 0x60, speed ec 0x62-0x63) from
// the CPU package temperature (ec 0x50), which the tests hold by poking it.
#include "control_loop.h"
#include "cpu_fan_settings.h"
#include "library_board.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using velmd::FailsafeCause;
using velmd::FanSettings;

namespace {

constexpr size_t kCpuFan = 0;      // the default profile's fans row
constexpr size_t kCpuPackage = 2;  // its temperatures row
constexpr uint32_t kCpuFanDuty = 0x60;
constexpr uint32_t kCpuFanSpeed = 0x62;
constexpr uint32_t kCpuPackageCelsius = 0x50;
constexpr unsigned kIntervalMs = 1000;

// The loop on the board, stepped one interval at a time.
class OnBoard {
public:
    // restoreDuty: the CPU fan handed back by that raw duty, as on a board without a mode register.
    explicit OnBoard(FanSettings settings, double celsius = 40, std::optional<unsigned> restoreDuty = {})
        : profile_(WithRestoreDuty(restoreDuty))
    {
        VelmSim_FreezeClock(TRUE);
        Hold(celsius);
        velmd::ControlSettings control{kIntervalMs, {{kCpuFan, {kCpuPackage}, std::move(settings)}}};
        loop_ = std::make_unique<velmd::ControlLoop>(std::move(control), board_, false,
                                                     [this](const std::string& line) { log.push_back(line); });
    }

    static void Hold(double celsius) { VelmSim_Poke(VELMSIM_EC, 0, kCpuPackageCelsius, uint64_t(celsius)); }

    // One interval on; the duty the fan's register holds afterwards.
    uint64_t Step()
    {
        VelmSim_AdvanceClock(kIntervalMs);
        loop_->Step(double(VelmSim_ClockMs()) / 1000);
        return Duty();
    }
    uint64_t StepAt(double celsius)
    {
        Hold(celsius);
        return Step();
    }
    static uint64_t Duty() { return VelmSim_Peek(VELMSIM_EC, 0, kCpuFanDuty); }
    velmd::FanReport Fan() const { return loop_->Report().front(); }
    velmd::ControlLoop& Loop() { return *loop_; }
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // The line that starts so; empty when none does.
    std::string LineStarting(const std::string& start) const
    {
        const auto found =
            std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
        return found == log.end() ? std::string() : *found;
    }

    std::vector<std::string> log;

private:
    static velmsim::BoardProfile WithRestoreDuty(std::optional<unsigned> restoreDuty)
    {
        velmsim::BoardProfile profile = velmsim::DefaultBoardProfile();
        if (!restoreDuty) return profile;
        profile.fans[kCpuFan].restore = restoreDuty;
        // A restore duty gives the fan to the firmware's curve, which the profile then has.
        profile.fans[kCpuFan].curve = velmsim::FirmwareCurve{kCpuPackage, {{40, 30}, {80, 100}}};
        return profile;
    }

    velmsim::BoardProfile profile_;
    velmd::LibraryBoard board_{profile_};
    std::unique_ptr<velmd::ControlLoop> loop_;
};

}  // namespace

// Up at the rise rate, held through the hysteresis, down at the fall rate.
TEST(BoardControl, CurveHysteresisAndRatesOnATemperatureRamp)
{
    OnBoard board(CpuFanSettings());
    ASSERT_EQ(board.Step(), 35u) << "the first step starts from the board's duty";
    const struct {
        double celsius;
        uint64_t duty;
    } ramp[] = {
        {60, 45}, {60, 55}, {60, 65}, {60, 65},                         // 65 % at 60 degrees, reached at 10 %/s
        {80, 75}, {80, 85}, {80, 95}, {80, 100}, {78, 100}, {77, 100},  // within the 3 degrees of hysteresis
        {70, 98}, {70, 96}, {71, 94}, {72, 92},                         // down at 2 %/s towards 30 + 1.75 * 73
    };
    for (const auto& step : ramp) EXPECT_EQ(board.StepAt(step.celsius), step.duty) << step.celsius << " degrees";
    EXPECT_DOUBLE_EQ(board.Fan().state.heldCelsius, 73) << "the curve reads the hysteresis above, falling";
    EXPECT_EQ(board.Fan().state.cause, FailsafeCause::kNone);
}

TEST(BoardControl, SpinUpFromStanding)
{
    FanSettings s = CpuFanSettings();
    s.curve = {{30, 0}, {40, 25}, {80, 100}};
    OnBoard board(s, 25);
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanSpeed, 0);  // a standing fan: 0 rpm
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanSpeed + 1, 0);
    for (int i = 0; i < 20; ++i) board.Step();
    ASSERT_EQ(board.Duty(), 0u) << "the curve stops the fan below 30 degrees";
    EXPECT_EQ(board.StepAt(40), 50u) << "a standing fan gets its start duty at once";
    EXPECT_TRUE(board.Fan().state.spinningUp);
    EXPECT_EQ(board.Step(), 50u) << "for the spin-up time";
    EXPECT_EQ(board.Step(), 48u) << "then down to the curve's 25 % at the fall rate";
}

namespace {

struct BoardFault {
    FailsafeCause cause;
    void (*inject)();
    int intervals;       // to see it: one, or the configured time
    const char* reason;  // the library's line that the log gives, or nothing for a fault of the readings
};

void HoldSpeed(unsigned rpm)
{
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanSpeed, rpm >> 8);
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanSpeed + 1, rpm & 0xFF);
}

const BoardFault kBoardFaults[] = {
    {FailsafeCause::kSourceReadFailed,
     [] { VelmSim_Inject(VELMSIM_EXEC_METHOD, L"burst_read_ec", VELMSIM_FAIL, 0, 0); }, 1,
     "[BurstReadEC] ExecMethod failed."},
    {FailsafeCause::kSourceImplausible, [] { OnBoard::Hold(200); }, 1, nullptr},
    {FailsafeCause::kSourceStuck, [] {}, 4, nullptr},  // 5 s held still, the first of them in the set-up
    // Only the curve's write fails: the failsafe write after it shows.
    {FailsafeCause::kWriteFailed, [] { VelmSim_Inject(VELMSIM_EXEC_METHOD, L"write_ec", VELMSIM_FAIL, 0, 1); }, 1,
     "[WriteEC] ExecMethod failed."},
    {FailsafeCause::kReadBackDiffers, [] { VelmSim_Inject(VELMSIM_EXEC_METHOD, L"read_ec", VELMSIM_FAIL, 0, 1); }, 1,
     "[ReadEC] ExecMethod read_ec failed."},
    {FailsafeCause::kStalled, [] { HoldSpeed(0); }, 4, nullptr},  // stall_seconds 3 after the first 0 rpm
};

}  // namespace

// Each fault reaches the failsafe duty within one interval of being seen, is
// said in the log, and the fan comes back through the fall rate.
TEST(BoardControl, EveryFailsafeCauseAndTheReturnThroughTheRate)
{
    for (const BoardFault& fault : kBoardFaults) {
        const std::string name(velmd::NameOf(fault.cause));
        VelmSim_Reset();
        FanSettings s = CpuFanSettings();
        s.startDuty = 40;
        s.stuckSeconds = fault.cause == FailsafeCause::kSourceStuck ? 5 : 0;
        OnBoard board(s, 50);
        board.Step();
        OnBoard::Hold(51);
        for (int i = 0; i < 2; ++i) board.Step();
        ASSERT_EQ(board.Duty(), 49u) << name << ": on the curve, 30 + 1.75 * 11 %";
        fault.inject();
        for (int i = 1; i < fault.intervals; ++i) EXPECT_EQ(board.Step(), 49u) << name << ": not yet";
        EXPECT_EQ(board.Step(), 100u) << name << ": the failsafe duty within one interval";
        EXPECT_EQ(board.Fan().state.cause, fault.cause) << name;
        const std::string said = board.LineStarting("fan CPU fan: failsafe (" + name + "): 100.0 %");
        EXPECT_NE(said, "") << name << ": said in the log";
        if (fault.reason)
            EXPECT_NE(said.find(fault.reason), std::string::npos) << said << ": the library's reason";
        else
            EXPECT_EQ(said, "fan CPU fan: failsafe (" + name + "): 100.0 %") << "no stale reason";
        EXPECT_EQ(board.Fan().state.stalled, fault.cause == FailsafeCause::kStalled) << name << ": the stall alarm";
        EXPECT_EQ(board.Logged("fan CPU fan: stall alarm: 0 rpm at 49.2 % for 3 s"),
                  fault.cause == FailsafeCause::kStalled)
            << name;

        VelmSim_ClearFaults();
        OnBoard::Hold(52);
        HoldSpeed(2000);
        EXPECT_EQ(board.Step(), 98u) << name << ": back at the fall rate of 2 %/s";
        EXPECT_EQ(board.Fan().state.cause, FailsafeCause::kNone) << name;
    }
}

// A fan handed back by a restore duty: under control it never holds that
// duty (a neighbour of it is written instead, so the firmware's duty and
// the controller's stay apart), and the hand-back writes it.
TEST(BoardControl, ARestoreDutyIsWhatHandsTheFanBack)
{
    VelmSim_Reset();
    FanSettings s = CpuFanSettings();
    s.curve = {{0, 60}, {150, 60}};
    OnBoard board(s, 40, 60);
    for (int i = 0; i < 10; ++i) board.Step();
    EXPECT_EQ(OnBoard::Duty(), 59u) << "60 % is the restore duty: its neighbour is written";
    EXPECT_EQ(board.Fan().state.cause, FailsafeCause::kNone) << "the neighbour is the duty read back";
    EXPECT_EQ(board.Loop().HandBackAll(), 1u);
    EXPECT_EQ(OnBoard::Duty(), 60u);
    EXPECT_TRUE(board.Logged("fan CPU fan: handed back to the firmware"));
}

// A library that cannot reach the firmware: every fan in failsafe at once.
TEST(BoardControl, AnUnusableInterfaceIsAFailsafe)
{
    VelmSim_Inject(VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, 0);
    OnBoard board(CpuFanSettings());
    board.Step();
    EXPECT_EQ(board.Fan().state.cause, FailsafeCause::kInterfaceUnusable);
    EXPECT_DOUBLE_EQ(board.Fan().state.duty, 100);
    EXPECT_FALSE(board.Fan().written) << "nothing can be written";
    EXPECT_NE(board.LineStarting("fan CPU fan: failsafe (interface_unusable): 100.0 %"), "");
}
