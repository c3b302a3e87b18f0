/*
 * Builds two JSON documents: SensorsJson for a single reading and HistoryJson for a series of
 * values per sensor. Both walk the reader's sensor map and take values by the same index, so the
 * values in a reading or series must cover the map and keep its order. SensorHead describes a
 * sensor alike in both, and an absent value becomes null rather than being left out.
 */
#include "api_json.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Readings carry the decimals their kind is read to, no float noise.
json Value(SensorKind kind, const std::optional<double>& value)
{
    if (!value) return nullptr;
    // Eighths of a degree (a fraction register's step) are kept whole.
    const double scale = kind == SensorKind::Fan ? 10 : 1000;
    // A fan at 1234.56 becomes 1234.6; a temperature of 36.125 passes through 36125 and stays
    // whole.
    return std::round(*value * scale) / scale;
}

json OptionalNumber(const std::optional<double>& value)
{
    // Both arms have to be json, as a double and nullptr have no common type.
    return value ? json(*value) : json(nullptr);
}

// 1500 gives 1970-01-01T00:00:01.500Z. The time must not lie before 1970, where the remainder, and
// so the milliseconds, could be negative.
std::string IsoTime(int64_t unixMs)
{
    const std::time_t seconds = std::time_t(unixMs / 1000);
    std::tm utc{};
    gmtime_s(&utc, &seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(unixMs % 1000));
    return text;
}

json SensorHead(const SensorInfo& sensor)
{
    return {{"id", sensor.id},
            {"label", sensor.label},
            {"kind", KindName(sensor.kind)},
            {"unit", UnitName(sensor.kind)},
            {"chip", sensor.chip},
            {"sensor", sensor.sensor}};
}

json BoardJson(const Board& board)
{
    return {{"name", board.profile.name},
            {"maker", board.profile.maker},
            {"product", board.profile.product},
            {"bios", board.profile.bios}};
}

}  // namespace

// reading may be null: the time, unix_ms and read keys are then left out, but the sensors and PWMs
// are still listed, with null values. A problem makes ok false even beside a good reading, whose
// values are shown all the same.
std::string SensorsJson(const BoardReader& reader, const Reading* reading, const std::string& problem,
                        size_t historySeconds)
{
    const SensorMap& map = reader.map();
    json document = {{"version", kApiVersion},
                     {"board", BoardJson(reader.board())},
                     {"simulated", reader.board().simulated},
                     {"ok", reading && reading->Ok() && problem.empty()},
                     {"problem", problem.empty() ? json(nullptr) : json(problem)},
                     {"history_seconds", historySeconds}};
    if (reading) {
        document["time"] = IsoTime(reading->unixMs);
        document["unix_ms"] = reading->unixMs;
        document["read"] = {{"sequence", reading->sequence},
                            {"seconds", reading->seconds},
                            {"failed_exports", reading->failedExports}};
    }
    // Made an array outright, so that an empty map gives [] and not null.
    json sensors = json::array();
    for (size_t i = 0; i < map.sensors.size(); ++i) {
        const SensorInfo& s = map.sensors[i];
        json sensor = SensorHead(s);
        sensor["value"] = reading ? Value(s.kind, reading->values[i]) : json(nullptr);
        sensor["limits"] = {{"min", OptionalNumber(s.limits.min)},
                            {"max", OptionalNumber(s.limits.max)},
                            {"crit", OptionalNumber(s.limits.crit)}};
        sensors.push_back(std::move(sensor));
    }
    document["sensors"] = std::move(sensors);
    json pwms = json::array();
    for (size_t i = 0; i < map.pwms.size(); ++i)
        pwms.push_back({{"label", map.pwms[i].label},
                        {"chip", map.pwms[i].chip},
                        {"sensor", map.pwms[i].sensor},
                        {"value", reading ? OptionalNumber(reading->pwms[i]) : json(nullptr)}});
    document["pwm"] = std::move(pwms);
    // dump writes the keys in alphabetical order, not in the order above, and throws if a string
    // is not valid UTF-8.
    return document.dump() + "\n";
}

std::string HistoryJson(const BoardReader& reader, const History::Series& series, unsigned seconds)
{
    const SensorMap& map = reader.map();
    json sensors = json::array();
    for (size_t i = 0; i < map.sensors.size(); ++i) {
        json sensor = SensorHead(map.sensors[i]);
        json values = json::array();
        // Gaps stay in as null, so that the later values keep their positions in the series.
        for (const std::optional<double>& value : series.values[i]) values.push_back(Value(map.sensors[i].kind, value));
        sensor["values"] = std::move(values);
        sensors.push_back(std::move(sensor));
    }
    const json document = {{"version", kApiVersion},
                           {"seconds", seconds},
                           {"unix_ms", series.unixMs},
                           {"sensors", std::move(sensors)}};
    return document.dump() + "\n";
}
