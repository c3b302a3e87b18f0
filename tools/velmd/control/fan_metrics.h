// Fan control in /metrics (Prometheus' text format) and in /api/fans
// (JSON): per fan the target and written duty as ratios, whether it is in
// failsafe and why, its alarms, and the hand-backs made.
#pragma once

#include "control_loop.h"

#include <string>
#include <vector>

namespace velmd {

std::string FanMetricsText(const std::vector<FanReport>& fans, unsigned handBacks);

// {"hand_backs": N, "fans": [{"fan", "celsius", "held_celsius", "target", "duty",
// "written", "rpm", "failsafe", "cause", "stalled", "spinning_up", "manual",
// "curve": [[C, D], ...]}, ...]}: duties in percent.
std::string FanReportJson(const std::vector<FanReport>& fans, unsigned handBacks, bool dryRun);

}  // namespace velmd
