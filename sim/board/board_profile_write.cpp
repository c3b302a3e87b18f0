// The board profile as JSON, written by nlohmann's serializer: the schema's
// key order, a part a line, so a draft reads and edits like a hand-written one.
// Included from beside it: native builds (the fuzzers) put only the tree's root on the include path.
#include "board_profile.h"
#include "json_document.h"

#include <cmath>
#include <cstdio>

namespace velmsim {
namespace {

// Invalid UTF-8 (a real board's identification can hold any bytes) becomes U+FFFD, never reaches the text.
std::string Dumped(const JsonValue& value)
{
    return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

// Whole numbers as integers, so a rail of 12 V reads 12, not 12.0.
JsonValue Number(double value)
{
    // Infinity equals its own floor, so the limit test is what keeps it, and finite values too
    // large for int64_t, out of a cast that would be undefined. NaN fails the first test and stays
    // a double.
    if (value == std::floor(value) && std::fabs(value) < kJsonNumberLimit) return int64_t(value);
    return value;
}

// JSON has no hex numbers, so the register index goes out as a string. Two digits are the minimum,
// not the width: 5 gives "0x05" and 0x295 gives "0x295".
JsonValue Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// Both ends pass through Number one by one, so 40 and 62.5 give [40,62.5]. Curve points use it as
// well, as a pair of celsius and percent.
JsonValue Range(double low, double high)
{
    return JsonValue::array({Number(low), Number(high)});
}

// {"key": value, ...}: the members of one part spaced, the values within them compact.
std::string Line(const JsonValue& object)
{
    std::string line = "{";
    for (const auto& [key, value] : object.items()) {
        // Before the first member the line holds only its brace, so a length above 1 means a
        // member precedes this one. An object without members comes out as {}.
        if (line.size() > 1) line += ", ";
        line += Dumped(key) + ": " + Dumped(value);
    }
    return line + "}";
}

// Adds its two keys straight into the caller's object, not into a nested one. Keys keep the order
// of insertion, so where a caller places this call decides where they stand in the text.
void Place(JsonValue& object, const LivingRegister& at)
{
    object["space"] = NameOf(at.space);
    object["register"] = Hex(at.index);
}

// The optional members, written where they differ from their defaults, so
// a profile of the older fields writes (and hashes) as it did.
void Limited(JsonValue& part, const Limits& limits)
{
    // Each test asks whether a limit is present, not whether it is nonzero, so a limit of 0 is
    // written.
    if (limits.min) part["min"] = Number(*limits.min);
    if (limits.max) part["max"] = Number(*limits.max);
    if (limits.crit) part["crit"] = Number(*limits.crit);
}

// Duties and voltages share this: a missing "encoding" stands for Byte, and any other encoding is
// named.
void EncodingUnlessByte(JsonValue& part, RawEncoding encoding)
{
    if (encoding != RawEncoding::Byte) part["encoding"] = EncodingName(encoding);
}

JsonValue DutyJson(const Fan& f)
{
    JsonValue duty = JsonValue::object();
    Place(duty, f.duty);
    EncodingUnlessByte(duty, f.dutyEncoding);
    // A minimum of 0 is left out, while the maximum is written whatever it is.
    if (f.dutyMin != 0) duty["min"] = f.dutyMin;
    duty["max"] = f.dutyMax;
    duty["inverted"] = f.dutyInverted;
    duty["initial"] = f.initialDuty;
    if (f.restore) duty["restore"] = *f.restore;
    return duty;
}

void ModeAndCurve(JsonValue& fan, const Fan& f, const BoardProfile& p)
{
    if (f.mode) {
        JsonValue mode = JsonValue::object();
        Place(mode, f.mode->at);
        mode["manual"] = f.mode->manual;
        mode["automatic"] = f.mode->automatic;
        mode["initial"] = f.mode->initialAutomatic ? "automatic" : "manual";
        fan["mode"] = std::move(mode);
    }
    if (f.curve) {
        JsonValue curve = JsonValue::object();
        // The profile holds the source as an index, and the text names the sensor by its label.
        // The index must lie within p.temperatures, since operator[] does not check it.
        curve["source"] = p.temperatures[f.curve->source].label;
        curve["points"] = JsonValue::array();
        for (const CurvePoint& point : f.curve->points) curve["points"].push_back(Range(point.celsius, point.percent));
        fan["curve"] = std::move(curve);
    }
}

JsonValue FanJson(const Fan& f, const BoardProfile& p)
{
    JsonValue fan = JsonValue::object();
    fan["label"] = f.label;
    fan["duty"] = DutyJson(f);
    // Set before the loop, so a fan without speed registers writes an empty list and not a missing
    // key.
    fan["speed"] = JsonValue::array();
    for (const SpeedRegister& s : f.speeds) {
        JsonValue speed = JsonValue::object();
        Place(speed, s.at);
        speed["encoding"] = EncodingName(s.encoding);
        // The constant is written for tachometer encodings alone; a factor of 1 is left out for
        // every encoding.
        if (IsTachometer(s.encoding)) speed["constant"] = Number(s.constant);
        if (s.factor != 1) speed["factor"] = Number(s.factor);
        fan["speed"].push_back(std::move(speed));
    }
    fan["rpm"] = Range(f.minRpm, f.maxRpm);
    fan["lag"] = Number(f.lagSeconds);
    Limited(fan, f.limits);
    ModeAndCurve(fan, f, p);
    return fan;
}

JsonValue TemperatureJson(const TemperatureSensor& t, const BoardProfile& p)
{
    JsonValue sensor = JsonValue::object();
    sensor["label"] = t.label;
    Place(sensor, t.at);
    sensor["encoding"] = EncodingName(t.encoding);
    if (t.isSigned) sensor["signed"] = true;
    // Only a Byte sensor may leave its scale out, and only when it is 1. With another encoding a
    // scale of 1 is still written.
    if (t.encoding != TemperatureEncoding::Byte || t.scale != 1) sensor["scale"] = Number(t.scale);
    if (t.offset != 0) sensor["offset"] = Number(t.offset);
    if (t.fraction) {
        JsonValue fraction = JsonValue::object();
        Place(fraction, *t.fraction);
        fraction["resolution"] = Number(t.fractionResolution);
        sensor["fraction"] = std::move(fraction);
    }
    sensor["celsius"] = Number(t.celsius);
    // One fan is written as a plain string, several as an array with t.fan first: "CPU" against
    // ["CPU","Rear"]. These are indexes into p.fans, turned into labels, and must be in range.
    if (t.moreFans.empty()) {
        sensor["fan"] = p.fans[t.fan].label;
    } else {
        sensor["fan"] = JsonValue::array({p.fans[t.fan].label});
        for (size_t fan : t.moreFans) sensor["fan"].push_back(p.fans[fan].label);
    }
    sensor["cooling"] = Number(t.coolingGain);
    sensor["load_gain"] = Number(t.loadGain);
    sensor["lag"] = Number(t.lagSeconds);
    Limited(sensor, t.limits);
    return sensor;
}

JsonValue VoltageJson(const Voltage& v)
{
    JsonValue voltage = JsonValue::object();
    voltage["label"] = v.label;
    Place(voltage, v.at);
    EncodingUnlessByte(voltage, v.encoding);
    voltage["step"] = Number(v.stepVolts);
    voltage["divider"] = Number(v.divider);
    if (v.offset != 0) voltage["offset"] = Number(v.offset);
    voltage["nominal"] = Number(v.nominalVolts);
    voltage["band"] = Number(v.bandSteps);
    voltage["droop"] = Number(v.droopSteps);
    Limited(voltage, v.limits);
    return voltage;
}

// A register block with its values sixteen a row, as a dump shows them.
std::string FixedBlockLine(const FixedBlock& block)
{
    JsonValue head = JsonValue::object();
    head["space"] = block.space;
    // The selector names come from the space and their values from the block. A space that is not
    // found, or has no selectors, writes no "selectors" key.
    const FixedSpace* space = FindFixedSpace(block.space);
    if (space && !space->selectors.empty()) {
        head["selectors"] = JsonValue::object();
        // Names and values pair by position, and the shorter of the two lists ends the loop.
        for (size_t i = 0; i < space->selectors.size() && i < block.selectors.size(); ++i)
            head["selectors"][std::string(space->selectors[i].first)] = block.selectors[i];
    }
    head["first"] = block.first;
    std::string line = Line(head);
    // The closing brace comes off so that "values" can join the same object; the return puts it
    // back. Laying the values out by hand is what allows line breaks between them.
    line.pop_back();
    line += ", \"values\": [";
    for (size_t i = 0; i < block.values.size(); ++i) {
        // Value 0 gets no comma, values 1 to 15 follow on the same row, and value 16 begins a new
        // one.
        if (i) line += i % 16 == 0 ? ",\n      " : ",";
        // An empty entry is written as null and not skipped, so the values after it keep their
        // positions.
        line += block.values[i] ? std::to_string(*block.values[i]) : "null";
    }
    return line + "]}";
}

// Writes one "key": [...] member, with each item on its own line as write returns it. The text
// starts with a comma, so out must already hold a member. An empty list closes at once, as [].
template <class T, class Write>
void WriteList(std::string& out, const char* key, const std::vector<T>& items, Write write)
{
    out += ",\n  " + Dumped(key) + ": [";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n    " : "\n    ") + write(items[i]);
    out += items.empty() ? "]" : "\n  ]";
}

}  // namespace

std::string BoardProfileJson(const BoardProfile& p)
{
    JsonValue identification = JsonValue::object();
    identification["maker"] = p.maker;
    identification["product"] = p.product;
    identification["bios"] = p.bios;
    // The outermost object is put together as text, because its line breaks and indents are not
    // the serializer's. The version, name and identification come first, which gives every later
    // section a member for its leading comma to follow.
    std::string out = "{\n  \"velmsim-board\": " + std::to_string(kProfileVersion) +
                      ",\n  \"name\": " + Dumped(p.name) + ",\n  \"identification\": " + Line(identification);
    // The lambda captures p because a fan's curve names its source through the profile's
    // temperatures; sensors need p.fans in the same way.
    WriteList(out, "fans", p.fans, [&](const Fan& f) { return Line(FanJson(f, p)); });
    WriteList(out, "temperatures", p.temperatures,
              [&](const TemperatureSensor& t) { return Line(TemperatureJson(t, p)); });
    WriteList(out, "voltages", p.voltages, [](const Voltage& v) { return Line(VoltageJson(v)); });
    JsonValue load = JsonValue::object();
    load["on"] = p.load.on;
    load["idle_seconds"] = Range(p.load.idleSeconds[0], p.load.idleSeconds[1]);
    load["burst_seconds"] = Range(p.load.burstSeconds[0], p.load.burstSeconds[1]);
    load["idle_load"] = Range(p.load.idleLoad[0], p.load.idleLoad[1]);
    load["burst_load"] = Range(p.load.burstLoad[0], p.load.burstLoad[1]);
    JsonValue noise = JsonValue::object();
    noise["on"] = p.noise.on;
    noise["tachometer_rpm"] = Number(p.noise.tachometerRpm);
    noise["temperature_celsius"] = Number(p.noise.temperatureCelsius);
    out += ",\n  \"load\": " + Line(load) + ",\n  \"noise\": " + Line(noise);
    WriteList(out, "registers", p.registers, FixedBlockLine);
    return out + "\n}\n";
}

}  // namespace velmsim
