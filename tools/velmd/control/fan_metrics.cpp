#include "fan_metrics.h"

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

namespace velmd {

namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// One family: its HELP and TYPE lines, then a line per fan.
void Family(std::string& text, const char* name, const char* type, const char* help, const std::vector<FanReport>& fans,
            LabelEscape escape, const std::function<std::optional<double>(const FanReport&)>& value)
{
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    for (const FanReport& fan : fans)
        if (const std::optional<double> v = value(fan))
            text += std::string(name) + "{fan=\"" + escape(fan.fan) + "\"} " + Number(*v) + "\n";
}

}  // namespace

std::string FanMetricsText(const std::vector<FanReport>& fans, unsigned handBacks, LabelEscape escape)
{
    std::string text;
    Family(text, "velmd_fan_target_duty_ratio", "gauge", "The duty the fan's curve asks for, 0 to 1.", fans, escape,
           [](const FanReport& f) { return f.state.target / 100; });
    Family(text, "velmd_fan_written_duty_ratio", "gauge",
           "The duty last written and read back, 0 to 1 (in a dry run, the duty it would write).", fans, escape,
           [](const FanReport& f) { return f.written ? std::optional<double>(*f.written / 100) : std::nullopt; });
    Family(text, "velmd_fan_failsafe", "gauge", "1 while the fan runs at its failsafe duty.", fans, escape,
           [](const FanReport& f) { return f.state.cause != FailsafeCause::kNone; });
    text += "# HELP velmd_fan_failsafe_cause Why the fan is in failsafe: 1 for the cause at hand.\n"
            "# TYPE velmd_fan_failsafe_cause gauge\n";
    for (const FanReport& fan : fans)
        for (FailsafeCause cause : FailsafeCauses())
            text += "velmd_fan_failsafe_cause{fan=\"" + escape(fan.fan) + "\",cause=\"" + std::string(NameOf(cause)) +
                    "\"} " + (fan.state.cause == cause ? "1" : "0") + "\n";
    Family(text, "velmd_fan_stall_alarm", "gauge", "1 while the fan stands though its duty should turn it.", fans,
           escape, [](const FanReport& f) { return f.state.stalled; });
    Family(text, "velmd_fan_stall_alarms_total", "counter", "Stall alarms raised.", fans, escape,
           [](const FanReport& f) { return double(f.state.alarms); });
    Family(text, "velmd_fan_failsafes_total", "counter", "Times the fan went into failsafe.", fans, escape,
           [](const FanReport& f) { return double(f.state.failsafes); });
    Family(text, "velmd_fan_manual", "gauge", "1 while a duty set over HTTP stands in for the curve.", fans, escape,
           [](const FanReport& f) { return f.manualDuty.has_value(); });
    text += "# HELP velmd_fan_hand_backs_total Fans handed back to the firmware since velmd started.\n"
            "# TYPE velmd_fan_hand_backs_total counter\nvelmd_fan_hand_backs_total " +
            std::to_string(handBacks) + "\n";
    return text;
}

std::string FanReportJson(const std::vector<FanReport>& fans, unsigned handBacks, bool dryRun)
{
    nlohmann::json list = nlohmann::json::array();
    for (const FanReport& f : fans) {
        nlohmann::json curve = nlohmann::json::array();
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
