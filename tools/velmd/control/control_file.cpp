/*
 * Turns control file text into ControlSettings, replacing labels by row numbers of the board
 * profile on the way. ParseControlFile parses the text, ReadControl takes the top level and calls
 * ReadFan for each fan, which uses ReadSources and ReadCurve. A mistake found by these readers is
 * thrown as a JsonMistake and caught in ParseControlFile, so they need no error returns and a
 * caller gets either complete settings or a problem, not half a file.
 */
#include "control_file.h"

#include "board/sensor_values.h"

#include <algorithm>

namespace velmd {

using velmsim::JsonDocument;
using velmsim::JsonObjectReader;
using velmsim::JsonValue;

namespace {

// A label of the profile's rows, as its place there; a label the profile
// does not have is a mistake at the value that names it.
template <class Row>
size_t Find(const JsonObjectReader& r, const JsonValue& value, std::string_view field, const std::vector<Row>& rows,
            const char* kind)
{
    // If two rows carry the same label, the first one wins.
    const std::string label = r.TextOf(value, field);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].label == label) return i;
    // Fail throws, so the function needs no return value for an unknown label.
    r.Fail(value, std::string(field) + ": the board profile has no " + kind + " \"" + label + "\"");
}

std::vector<size_t> ReadSources(JsonObjectReader& r, const velmsim::BoardProfile& profile, FanSettings& settings)
{
    const JsonValue* one = r.Optional("source");
    const JsonValue* several = r.Optional("sources");
    // The two negations are equal when both keys are present or both are missing, and either case
    // is refused.
    if (!one == !several)
        r.Fail(r.Value(), "names its temperature as \"source\" or as \"sources\" (the highest counts)");
    std::vector<const JsonValue*> names;
    // Both spellings become one list of pointers into the document, which must outlive them.
    if (one) names.push_back(one);
    if (several) {
        for (const JsonValue& name : r.Items(*several, "sources")) names.push_back(&name);
        if (names.empty()) r.Fail(*several, "sources: at least one temperature");
    }
    std::vector<size_t> sources;
    for (const JsonValue* name : names) {
        // The loop reads the board by row; the label goes into the settings for people to read.
        sources.push_back(Find(r, *name, one ? "source" : "sources", profile.temperatures, "temperature"));
        settings.sources.push_back(profile.temperatures[sources.back()].label);
    }
    return sources;
}

ControlledFan ReadFan(const JsonDocument& document, const JsonValue& value, const velmsim::BoardProfile& profile)
{
    JsonObjectReader r(document, value, "a fan");
    ControlledFan fan;
    FanSettings& s = fan.settings;
    const JsonValue& label = r.Required("fan");
    fan.fan = Find(r, label, "fan", profile.fans, "fan");
    s.fan = profile.fans[fan.fan].label;
    // Control is taken only of a fan that can be given back.
    if (!velmsim::HasAutomaticMode(profile.fans[fan.fan]))
        r.Fail(label, "fan: the board profile gives \"" + s.fan +
                          "\" no automatic mode (a mode register or a restore duty): it could not be handed back");
    fan.sources = ReadSources(r, profile, s);
    s.curve = ReadCurve(r, r.Required("curve"));
    // A missing key leaves the default of FanSettings in place.
    auto optional = [&r](std::string_view key, double low, double high, double& out) {
        if (const auto v = r.OptionalNumber(key, low, high)) out = *v;
    };
    optional("hysteresis", 0, 30, s.hysteresisCelsius);
    optional("rise_rate", 0.1, 1000, s.riseRate);
    optional("fall_rate", 0.1, 1000, s.fallRate);
    optional("min_duty", 0, 100, s.minDuty);
    optional("start_duty", 0, 100, s.startDuty);
    optional("spin_up_seconds", 0, 60, s.spinUpSeconds);
    optional("max_duty", 0, 100, s.maxDuty);
    optional("failsafe_duty", 0, 100, s.failsafeDuty);
    optional("stuck_seconds", 0, 3600, s.stuckSeconds);
    optional("stall_seconds", 1, 3600, s.stallSeconds);
    if (r.Optional("plausible")) r.Range("plausible", -273, 1000, s.plausibleCelsius);
    // Compared after both are read, so a min_duty given alone is held against the default
    // max_duty.
    if (s.minDuty > s.maxDuty) r.Fail(value, "min_duty is above max_duty");
    r.Finish();
    return fan;
}

ControlSettings ReadControl(const JsonDocument& document, const velmsim::BoardProfile& profile)
{
    JsonObjectReader r(document, document.Root(), "the control file");
    if (r.Integer("velmd-control", 1000) != kControlFileVersion)
        r.Fail(r.Required("velmd-control"), "velmd-control: this velmd reads version 1");
    ControlSettings settings;
    if (const auto interval = r.OptionalInteger("interval_ms", 60000)) {
        // OptionalInteger is given the upper limit alone, so the lower one is tested here: 50 is
        // refused, 100 passes.
        if (*interval < 100) r.OutOfRange(*r.Optional("interval_ms"), "interval_ms", 100, 60000);
        settings.intervalMs = unsigned(*interval);
    }
    const JsonValue& fans = r.Required("fans");
    for (const JsonValue& value : r.Items(fans, "fans")) {
        settings.fans.push_back(ReadFan(document, value, profile));
        const size_t row = settings.fans.back().fan;
        // The fan just added counts as one, so a second entry for the same row makes 2 and is
        // refused at that entry.
        if (std::count_if(settings.fans.begin(), settings.fans.end(),
                          [row](const ControlledFan& f) { return f.fan == row; }) > 1)
            document.Fail(value, "the fan \"" + profile.fans[row].label + "\" is controlled twice");
    }
    if (settings.fans.empty()) r.Fail(fans, "fans: at least one fan to control");
    r.Finish();
    return settings;
}

}  // namespace

std::vector<CurvePoint> ReadCurve(const JsonObjectReader& r, const JsonValue& value)
{
    std::vector<CurvePoint> curve;
    const auto& points = r.Items(value, "curve");
    if (points.empty()) r.Fail(value, "curve: at least one point, [CELSIUS, DUTY]");
    for (const JsonValue& point : points) {
        const auto& pair = r.Items(point, "curve");
        if (pair.size() != 2) r.Fail(point, "curve: a point is [CELSIUS, DUTY]");
        const CurvePoint p{r.NumberOf(pair[0], "curve", -40, 150), r.NumberOf(pair[1], "curve", 0, 100)};
        // Equal temperatures are refused too: after [40, 30], a point [40, 50] fails and [41, 50]
        // passes.
        if (!curve.empty() && p.celsius <= curve.back().celsius)
            r.Fail(pair[0], "curve: the temperatures must rise from point to point");
        curve.push_back(p);
    }
    return curve;
}

ControlFileLoad ParseControlFile(std::string_view text, std::string_view source, const velmsim::BoardProfile& profile)
{
    try {
        const JsonDocument document = JsonDocument::Parse(text, {kControlFileMaxBytes, 16});
        // Runs inside the try because mistakes of content are thrown just like those of syntax.
        return {ReadControl(document, profile), {}};
    } catch (const velmsim::JsonMistake& mistake) {
        return {std::nullopt, velmsim::Described(source, mistake)};
    }
}

ControlFileLoad LoadControlFile(const std::filesystem::path& path, const velmsim::BoardProfile& profile)
{
    const velmsim::JsonFileText file = velmsim::ReadJsonFile(path, kControlFileMaxBytes, "a control file");
    // A file that could not be read has no line or column to give, so the path stands alone before
    // the problem.
    if (!file.text) return {std::nullopt, path.string() + ": " + file.problem};
    return ParseControlFile(*file.text, path.string(), profile);
}

}  // namespace velmd
