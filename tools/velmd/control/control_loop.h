// The control loop: every fan of a control file stepped on one clock, its
// duty written and read back, and every fan handed back to the firmware at
// the end.  Portable: the board is an interface, so the loop runs on the
// library in velmd and on a stand-in in the tests of the core.
#pragma once

#include "fan_controller.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmd {

// One controlled fan: its settings and where the profile has it.
struct ControlledFan {
    size_t fan = 0;               // the profile's fans row
    std::vector<size_t> sources;  // the profile's temperatures rows
    FanSettings settings;
};

struct ControlSettings {
    unsigned intervalMs = 1000;
    std::vector<ControlledFan> fans;
};

// What the loop needs of a board.  Read() reads every register the sensors
// need once a step; the readings after it answer from that read.
class FanBoard {
public:
    virtual ~FanBoard() = default;
    virtual bool Usable() = 0;
    virtual void Read() = 0;
    virtual std::optional<double> Celsius(size_t temperature) = 0;
    virtual std::optional<double> Rpm(size_t fan) = 0;
    virtual std::optional<double> Duty(size_t fan) = 0;  // percent, as the board holds it now
    virtual WriteOutcome WriteDuty(size_t fan, double percent) = 0;
    virtual bool HandBack(size_t fan) = 0;
    // Why a read, write or Usable() of this step failed (Read() starts a
    // step), empty when none did or the board cannot say.
    virtual std::string LastProblem() const { return {}; }
};

// One fan as the metrics and the dashboard show it.
struct FanReport {
    std::string fan;
    FanState state;
    std::optional<double> written;  // the duty last written and read back
    std::optional<double> rpm;
    std::optional<double> manualDuty;
    std::vector<CurvePoint> curve;
};

using LogLine = std::function<void(const std::string&)>;

class ControlLoop {
public:
    // dryRun: compute and log the duties, write nothing, hand nothing back.
    ControlLoop(ControlSettings settings, FanBoard& board, bool dryRun, LogLine log);

    // One step at now (seconds on a steady clock).
    void Step(double now);
    // Every controlled fan back to the firmware; the count handed back.
    size_t HandBackAll();

    std::vector<FanReport> Report() const;
    const ControlSettings& Settings() const { return settings_; }
    // Steering by the profile's fan label; false for a fan not controlled.
    bool SetManualDuty(const std::string& fan, std::optional<double> duty);
    bool SetCurve(const std::string& fan, std::vector<CurvePoint> curve);

private:
    void StepFan(size_t i, double now, bool usable);
    void Write(size_t i, double duty);
    // What came of a write, under the lock: the failsafe duty to write at once, if any.
    std::optional<double> Record(size_t i, double duty, WriteOutcome outcome);
    void LogChange(size_t i, FailsafeCause before);

    ControlSettings settings_;
    FanBoard& board_;
    bool dryRun_;
    LogLine log_;
    mutable std::mutex mutex_;  // the controllers, between the loop and the readers of reports
    std::vector<FanController> controllers_;
    std::vector<std::optional<double>> written_;
    std::vector<std::optional<double>> rpm_;
};

}  // namespace velmd
