/*
 * Renders the same fan reports in two forms, metrics text and JSON, and keeps no state between
 * calls. The metrics turn duties into ratios from 0 to 1, while the JSON leaves them in percent. A
 * value the fan lacks drops its sample from the metrics but shows as null in the JSON. The local
 * Family helper serves metrics with one value per fan; the failsafe causes and the hand-back total
 * need other labels and are written directly.
 */
#include "fan_metrics.h"

#include "metrics.h"

#include <functional>
#include <nlohmann/json.hpp>

namespace velmd {

namespace {

// One family: its HELP and TYPE lines, then a line per fan that has a value.
void Family(MetricsWriter& out, const char* name, const char* type, const char* help,
            const std::vector<FanReport>& fans, const std::function<std::optional<double>(const FanReport&)>& value)
{
    // The heading goes out even when no fan has a value, so the metric itself stays visible.
    out.Family(name, type, help);
    for (const FanReport& fan : fans)
        if (const std::optional<double> v = value(fan)) out.Sample(name, {{"fan", fan.fan}}, MetricsNumber(*v));
}

}  // namespace

std::string FanMetricsText(const std::vector<FanReport>& fans, unsigned handBacks)
{
    MetricsWriter out;
    Family(out, "velmd_fan_target_duty_ratio", "gauge", "The duty the fan's curve asks for, 0 to 1.", fans,
           [](const FanReport& f) { return f.state.target / 100; });
    Family(out, "velmd_fan_written_duty_ratio", "gauge",
           "The duty last written and read back, 0 to 1 (in a dry run, the duty it would write).", fans,
           [](const FanReport& f) { return f.written ? std::optional<double>(*f.written / 100) : std::nullopt; });
    // The bool turns into 1 or 0 inside the optional, so a fan following its curve still gets a
    // sample of 0.
    Family(out, "velmd_fan_failsafe", "gauge", "1 while the fan runs at its failsafe duty.", fans,
           [](const FanReport& f) { return f.state.cause != FailsafeCause::kNone; });
    out.Family("velmd_fan_failsafe_cause", "gauge", "Why the fan is in failsafe: 1 for the cause at hand.");
    // Each fan gets a sample for every cause, seven in all: one is 1 in failsafe, and all are 0
    // otherwise. A cause that ends thus drops to 0 instead of vanishing.
    for (const FanReport& fan : fans)
        for (FailsafeCause cause : FailsafeCauses())
            out.Sample("velmd_fan_failsafe_cause", {{"fan", fan.fan}, {"cause", std::string(NameOf(cause))}},
                       fan.state.cause == cause ? "1" : "0");
    Family(out, "velmd_fan_stall_alarm", "gauge", "1 while the fan stands though its duty should turn it.", fans,
           [](const FanReport& f) { return f.state.stalled; });
    Family(out, "velmd_fan_stall_alarms_total", "counter", "Stall alarms raised.", fans,
           [](const FanReport& f) { return double(f.state.alarms); });
    Family(out, "velmd_fan_failsafes_total", "counter", "Times the fan went into failsafe.", fans,
           [](const FanReport& f) { return double(f.state.failsafes); });
    Family(out, "velmd_fan_manual", "gauge", "1 while a duty set over HTTP stands in for the curve.", fans,
           [](const FanReport& f) { return f.manualDuty.has_value(); });
    // A total for the whole program, so it has no fan label and appears even with no fans.
    out.Family("velmd_fan_hand_backs_total", "counter", "Fans handed back to the firmware since velmd started.");
    out.Sample("velmd_fan_hand_backs_total", {}, std::to_string(handBacks));
    return std::move(out).text();
}

std::string FanReportJson(const std::vector<FanReport>& fans, unsigned handBacks, bool dryRun)
{
    // Made an array explicitly, because a default JSON value would print as null when there are no
    // fans.
    nlohmann::json list = nlohmann::json::array();
    for (const FanReport& f : fans) {
        nlohmann::json curve = nlohmann::json::array();
        // Two numbers in braces become a JSON array, so a point at 40 C and 30 percent is written
        // as [40.0,30.0].
        for (const CurvePoint& p : f.curve) curve.push_back({p.celsius, p.percent});
        list.push_back({{"fan", f.fan},
                        {"celsius", f.state.celsius},
                        {"held_celsius", f.state.heldCelsius},
                        {"target", f.state.target},
                        {"duty", f.state.duty},
                        {"written", f.written ? nlohmann::json(*f.written) : nlohmann::json()},
                        {"rpm", f.rpm ? nlohmann::json(*f.rpm) : nlohmann::json()},
                        {"failsafe", f.state.cause != FailsafeCause::kNone},
                        {"cause", NameOf(f.state.cause)},
                        {"stalled", f.state.stalled},
                        {"spinning_up", f.state.spinningUp},
                        {"manual", f.manualDuty ? nlohmann::json(*f.manualDuty) : nlohmann::json()},
                        {"curve", curve}});
    }
    return nlohmann::json{{"dry_run", dryRun}, {"hand_backs", handBacks}, {"fans", list}}.dump();
}

}  // namespace velmd
