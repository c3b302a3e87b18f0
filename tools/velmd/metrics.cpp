/*
 * Turns the sensor map, an optional reading and the reader's counters into one metrics text.
 * MetricsText passes a single MetricsWriter through three steps: the names of chips and sensors,
 * then readings and limits, then velmd's own health. Each step calls Family before the Samples
 * that belong to it, since the format wants a family's header and samples together. Without a
 * reading the names, limits and counters are still written, and only the values that need one are
 * missing.
 */
#include "metrics.h"

#include "velm_wmi.h"

#include <cstdio>
#include <optional>
#include <set>

// A label a"b becomes a\"b, and a line feed becomes the two characters \n, so a value can neither
// end its quotes nor its line early.
std::string MetricsLabelValue(const std::string& value)
{
    std::string text;
    for (const char c : value) {
        if (c == '\\' || c == '"') text += '\\';
        text += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return text;
}

// Ten significant digits without trailing zeros: 45.50 gives 45.5 and 1200.0 gives 1200.
std::string MetricsNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Name and help go out as they are, without escaping, so the help must stay on one line.
void MetricsWriter::Family(const std::string& name, const char* type, const std::string& help)
{
    text_ += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void MetricsWriter::Sample(const std::string& name, const std::vector<std::pair<const char*, std::string>>& labels,
                           const std::string& value)
{
    text_ += name;
    // The first label opens the brace and later ones are preceded by a comma. Without labels there
    // is no brace at all: velm_up with value 1 gives "velm_up 1".
    for (size_t i = 0; i < labels.size(); ++i)
        text_ += (i ? "," : "{") + std::string(labels[i].first) + "=\"" + MetricsLabelValue(labels[i].second) + "\"";
    text_ += (labels.empty() ? " " : "} ") + value + "\n";
}

namespace {

// node_exporter's families: the reading and each limit, by kind.
struct KindFamily {
    SensorKind kind;
    const char* prefix;  // node_hwmon_temp
    const char* unit;    // _celsius
    const char* what;    // in the help
};
// Prefix and unit are kept apart because a limit's name goes between them: node_hwmon_temp_celsius
// for the reading, node_hwmon_temp_max_celsius for its upper limit.
constexpr KindFamily kKindFamilies[] = {
    {SensorKind::Temperature, "node_hwmon_temp", "_celsius", "temperature"},
    {SensorKind::Fan, "node_hwmon_fan", "_rpm", "fan revolutions per minute"},
    {SensorKind::Voltage, "node_hwmon_in", "_volts", "voltage"},
};

struct LimitRow {
    const char* element;
    // A pointer to member, so that one loop can read min, max and crit from each sensor's limits.
    std::optional<double> SensorLimits::*limit;
};
constexpr LimitRow kLimits[] = {{"min", &SensorLimits::min},
                                {"max", &SensorLimits::max},
                                {"crit", &SensorLimits::crit}};

void WriteChips(MetricsWriter& out, const SensorMap& map)
{
    // A set, because several sensors and pwms can sit on one chip and the same series must not
    // appear twice in a scrape.
    std::set<std::string> chips;
    for (const SensorInfo& s : map.sensors) chips.insert(s.chip);
    for (const PwmInfo& p : map.pwms) chips.insert(p.chip);
    out.Family("node_hwmon_chip_names", "gauge", "Annotation metric for human-readable chip names");
    // The readable name is what follows the last underscore: platform_abc gives abc. With no
    // underscore rfind returns npos, npos + 1 wraps to 0, and the whole name is used.
    for (const std::string& chip : chips)
        out.Sample("node_hwmon_chip_names", {{"chip", chip}, {"chip_name", chip.substr(chip.rfind('_') + 1)}}, "1");
    out.Family("node_hwmon_sensor_label", "gauge", "Label for given chip and sensor");
    for (const SensorInfo& s : map.sensors)
        out.Sample("node_hwmon_sensor_label", {{"chip", s.chip}, {"label", s.label}, {"sensor", s.sensor}}, "1");
    for (const PwmInfo& p : map.pwms)
        out.Sample("node_hwmon_sensor_label", {{"chip", p.chip}, {"label", p.label}, {"sensor", p.sensor}}, "1");
}

// The values in the reading are matched to the map by index, so values[i] belongs to sensors[i]
// and pwms[i] to map.pwms[i]. Both must come from the same map.
void WriteReadings(MetricsWriter& out, const SensorMap& map, const Reading* reading)
{
    for (const KindFamily& family : kKindFamilies) {
        const std::string name = std::string(family.prefix) + family.unit;
        out.Family(name, "gauge", std::string("Hardware monitor for ") + family.what + " (input)");
        // A null reading ends the loop at once, leaving the family with its header only. A sensor
        // without a value is left out rather than shown as 0.
        for (size_t i = 0; reading && i < map.sensors.size(); ++i)
            if (map.sensors[i].kind == family.kind && reading->values[i])
                out.Sample(name, {{"chip", map.sensors[i].chip}, {"sensor", map.sensors[i].sensor}},
                           MetricsNumber(*reading->values[i]));
        // Limits come from the map, not the reading, so they are written even while the board
        // cannot be read.
        for (const LimitRow& limit : kLimits) {
            const std::string limitName = std::string(family.prefix) + "_" + limit.element + family.unit;
            bool named = false;
            for (const SensorInfo& s : map.sensors) {
                if (s.kind != family.kind || !(s.limits.*limit.limit)) continue;
                // The header waits for the first sensor that has this limit, so a limit no sensor
                // of the kind has leaves no trace in the text.
                if (!named)
                    out.Family(limitName, "gauge",
                               std::string("Hardware monitor for ") + family.what + " (" + limit.element + ")");
                named = true;
                out.Sample(limitName, {{"chip", s.chip}, {"sensor", s.sensor}},
                           MetricsNumber(*(s.limits.*limit.limit)));
            }
        }
    }
    out.Family("node_hwmon_pwm", "gauge", "Hardware monitor pwm duty, 0 to 255 (full speed)");
    for (size_t i = 0; reading && i < map.pwms.size(); ++i)
        if (reading->pwms[i])
            out.Sample("node_hwmon_pwm", {{"chip", map.pwms[i].chip}, {"sensor", map.pwms[i].sensor}},
                       MetricsNumber(*reading->pwms[i]));
}

void WriteHealth(MetricsWriter& out, const MetricsInput& input)
{
    const Reading* reading = input.reading;
    out.Family("velm_up", "gauge", "Whether the last read of the board worked (1) or not (0)");
    // 1 needs all three: a reading, its own Ok(), and no problem from the caller. A hanging read
    // arrives as a null reading and so gives 0.
    out.Sample("velm_up", {}, reading && reading->Ok() && input.problem.empty() ? "1" : "0");
    out.Family("velm_read_duration_seconds", "gauge", "How long the last read of the board took");
    if (reading) out.Sample("velm_read_duration_seconds", {}, MetricsNumber(reading->seconds));
    out.Family("velm_reads_total", "counter", "Reads of the board made");
    out.Sample("velm_reads_total", {}, std::to_string(input.reads));
    // Taken once, so that the calls and the errors below come from the same set of counts.
    const CallCounts counts = input.reader.Counts();
    out.Family("velm_library_calls_total", "counter", "Calls of VELM_WMI.dll's exports made, by export");
    for (const auto& [name, count] : counts.calls)
        out.Sample("velm_library_calls_total", {{"export", name}}, std::to_string(count));
    out.Family("velm_read_errors_total", "counter", "Calls of VELM_WMI.dll's exports that failed, by export");
    // Goes through the calls, not the errors, so an export that never failed still gets a sample
    // of 0 and both families list the same exports.
    for (const auto& [name, count] : counts.calls) {
        const auto errors = counts.errors.find(name);
        out.Sample("velm_read_errors_total", {{"export", name}},
                   std::to_string(errors == counts.errors.end() ? 0 : errors->second));
    }
    const Board& board = input.reader.board();
    out.Family("velm_build_info", "gauge", "velmd's version and the library's, always 1");
    out.Sample("velm_build_info", {{"library_version", VELM_WMI_VERSION_STRING}, {"version", VELMD_VERSION}}, "1");
    out.Family("velm_board_info", "gauge", "The board's identification from its profile, always 1");
    out.Sample("velm_board_info",
               {{"bios", board.profile.bios},
                {"board", board.profile.name},
                {"maker", board.profile.maker},
                {"product", board.profile.product}},
               "1");
    out.Family("velm_simulated", "gauge", "Whether the board is the simulated one (1) or real (0)");
    out.Sample("velm_simulated", {}, board.simulated ? "1" : "0");
}

}  // namespace

std::string MetricsText(const MetricsInput& input)
{
    MetricsWriter out;
    const SensorMap& map = input.reader.map();
    WriteChips(out, map);
    WriteReadings(out, map, input.reading);
    WriteHealth(out, input);
    // text() can be called only on an rvalue, hence the move; it empties the writer.
    return std::move(out).text();
}
