// One fan's controller: its curve with hysteresis and response rates, the
// spin-up of a standing fan, and the failsafe for every fault it can see.
// It is driven by an explicit clock (seconds passed in) and does no I/O:
// the control loop reads the board, steps it, writes what it says and
// tells it what came of the write.  Portable, no Windows header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmd {

struct CurvePoint {
    double celsius = 0;
    double percent = 0;
};

// The duty of the curve at celsius: linear between points, the first or
// last point's beyond them.  points rise in temperature, at least one.
double CurveDuty(const std::vector<CurvePoint>& points, double celsius);

struct FanSettings {
    std::string fan;                   // the profile's label
    std::vector<std::string> sources;  // temperature labels; the highest counts
    std::vector<CurvePoint> curve;
    double hysteresisCelsius = 2;
    double riseRate = 20;  // percent per second
    double fallRate = 5;
    double minDuty = 0;  // a curve's 0 stops the fan; any other duty is held at least here
    double startDuty = 0;
    double spinUpSeconds = 2;  // how long a standing fan gets its start duty
    double maxDuty = 100;
    double failsafeDuty = 100;
    double plausibleCelsius[2] = {-40, 150};
    double stuckSeconds = 0;  // a source unchanged this long is a fault; 0: never
    double stallSeconds = 5;  // 0 rpm above the start duty this long is a stall
};

// Why a fan is in failsafe; kNone when it follows its curve.
enum class FailsafeCause : uint8_t {
    kNone,
    kSourceReadFailed,
    kSourceImplausible,
    kSourceStuck,
    kWriteFailed,
    kReadBackDiffers,
    kStalled,
    kInterfaceUnusable,
};
// "source_read_failed", ...: the words of the log and the metrics.
std::string_view NameOf(FailsafeCause cause);
const std::vector<FailsafeCause>& FailsafeCauses();

// What the loop read for one step.
struct FanReadings {
    std::vector<std::optional<double>> sources;  // by settings.sources; nothing: the read failed
    std::optional<double> rpm;                   // nothing: the fan has no speed reading
    bool interfaceUsable = true;
};

enum class WriteOutcome : uint8_t { kWritten, kFailed, kReadBackDiffers };

struct FanState {
    double celsius = 0;      // the highest source, as last read
    double heldCelsius = 0;  // what the curve reads: the temperature through the hysteresis
    double target = 0;       // the curve's duty, within the duty limits
    double duty = 0;         // the duty to write
    FailsafeCause cause = FailsafeCause::kNone;
    bool stalled = false;  // the stall alarm
    bool spinningUp = false;
    unsigned alarms = 0;     // stall alarms raised
    unsigned failsafes = 0;  // times the fan went into failsafe
};

class FanController {
public:
    // initialDuty: the fan's duty when control starts, the first step's origin.
    FanController(FanSettings settings, double initialDuty);

    // The duty to write at now (seconds on any steady clock).
    double Step(double now, const FanReadings& readings);

    // What came of writing the duty Step gave.  A failed write puts the fan
    // in failsafe: the duty to write at once then, nothing otherwise.
    std::optional<double> Written(WriteOutcome outcome);

    // Steering: a new curve, or a duty that stands in for the curve's
    // (nothing: back to the curve).  Limits, rates and failsafe still hold.
    void SetCurve(std::vector<CurvePoint> curve) { settings_.curve = std::move(curve); }
    void SetManualDuty(std::optional<double> duty) { manualDuty_ = duty; }
    std::optional<double> ManualDuty() const { return manualDuty_; }

    const FanSettings& Settings() const { return settings_; }
    const FanState& State() const { return state_; }

private:
    FailsafeCause SourceFault(double now, const FanReadings& readings);
    bool Stalled(double now, const FanReadings& readings);
    void Follow(double now, double seconds, const FanReadings& readings);
    void EnterFailsafe(FailsafeCause cause);

    FanSettings settings_;
    FanState state_;
    std::optional<double> manualDuty_;
    std::optional<double> lastStep_;
    std::vector<std::optional<double>> lastValues_;
    std::vector<double> changedAt_;
    std::optional<double> standingSince_;  // 0 rpm above the start duty since
    double spinUpUntil_ = 0;
    FailsafeCause writeFault_ = FailsafeCause::kNone;  // until a write succeeds
    bool held_ = false;                                // heldCelsius has a value
};

}  // namespace velmd
