// Fan control in /metrics (Prometheus' text format) and in /api/fans
// (JSON): per fan the target and written duty as ratios, whether it is in
// failsafe and why, its alarms, and the hand-backs made.  Portable.
#pragma once

#include "control_loop.h"

#include <string>
#include <vector>

namespace velmd {

// labelValue escapes a label's value as the text format wants it.
using LabelEscape = std::string (*)(const std::string& labelValue);

std::string FanMetricsText(const std::vector<FanReport>& fans, unsigned handBacks, LabelEscape escape);

// {"hand_backs": N, "fans": [{"fan", "celsius", "held_celsius", "target", "duty",
// "written", "rpm", "failsafe", "cause", "stalled", "spinning_up", "manual",
// "curve": [[C, D], ...]}, ...]}: duties in percent.
std::string FanReportJson(const std::vector<FanReport>& fans, unsigned handBacks, bool dryRun);

}  // namespace velmd
