// The board profile from its JSON: each part of the schema a reader of its
// own, on the positioned JSON reader, so every mistake names its place.
// Included from beside it: native builds (the fuzzers) put only the tree's root on the include path.
#include "board_profile.h"
#include "json_document.h"
#include "ranges.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <stdexcept>

namespace velmsim {
namespace {

using Reader = JsonObjectReader;

std::string Quoted(const std::string& label)
{
    return "\"" + label + "\"";
}

// In the order of LivingSpace, since ReadLivingRegister casts the chosen position to the enum.
const std::vector<std::string_view> kLivingSpaceNames = {"hwm", "ec"};

LivingRegister ReadLivingRegister(Reader& r)
{
    LivingRegister at;
    at.space = LivingSpace(r.Choice("space", kLivingSpaceNames));
    // The bank may be left out or written as 0. Another bank is refused here and not dropped, as
    // LivingRegister has no field to keep it in.
    if (const JsonValue* bank = r.Optional("bank"); bank && r.IntegerOf(*bank, "bank", 0xFF) != 0)
        r.Fail(*bank, "register out of range: living parts are in bank 0");
    at.index = uint8_t(r.Integer("register", 0xFF));
    return at;
}

// A labelled part (a sensor, fan or voltage): its messages name it by its
// row until its label is read, by its label after; the label counts as taken.
Reader LabelledPart(const JsonDocument& d, const JsonValue& value, const std::string& kind, size_t row,
                    std::string& label)
{
    // This reader serves only to get the label, so a missing or wrong label is reported by kind
    // and row, such as "fan 2".
    Reader first(d, value, kind + " " + std::to_string(row));
    label = first.Text("label");
    Reader part(d, value, kind + " " + Quoted(label));
    // Asked for again because the reader that is handed back is a new one, which has not taken the
    // label yet.
    part.Required("label");
    return part;
}

// A list that is left out reads as an empty one, so callers loop without a test. The empty list is
// static because a reference to it is returned.
const JsonValue::array_t& OptionalItems(Reader& r, std::string_view key)
{
    static const JsonValue::array_t none;
    const JsonValue* list = r.Optional(key);
    return list ? r.Items(*list, key) : none;
}

// ReadMode takes position 1 as automatic, so the order here carries meaning.
const std::vector<std::string_view> kModeNames = {"manual", "automatic"};
constexpr double kMaxVolts = 1e4;
constexpr size_t kMaxCurvePoints = 16;

double InRange(Reader& r, std::string_view key, const ValueRange& range)
{
    return r.Number(key, range.low, range.high);
}

// Position 0 is "byte", the encoding of a part that names none.
RawEncoding ReadRawEncoding(Reader& r)
{
    return RawEncoding(r.OptionalChoice("encoding", RawEncodingNames()).value_or(0));
}

// A 16-bit value's second register is the one after its first.
void CheckSecondRegister(Reader& r, const LivingRegister& at, bool word)
{
    // The second index is the first plus one in a uint8_t, so 0xFF would wrap around to register
    // 0.
    if (word && at.index == 0xFF) r.Fail(r.Value(), "register out of range: a 16-bit value needs two registers");
}

// Each limit may be left out by itself. Only min and max are compared, and only when both are
// given; equal values pass, and crit may lie on either side of max.
Limits ReadLimits(Reader& r, const ValueRange& range)
{
    Limits limits;
    for (const auto& [key, field] :
         {std::pair("min", &Limits::min), std::pair("max", &Limits::max), std::pair("crit", &Limits::crit)})
        limits.*field = r.OptionalNumber(key, range.low, range.high);
    if (limits.min && limits.max && *limits.min > *limits.max) r.Fail(r.Value(), "its \"min\" is above its \"max\"");
    return limits;
}

// The row of the part a label names, among a list not yet read whole.
size_t RowLabelled(Reader& r, const JsonValue& value, std::string_view field, const JsonValue::array_t& items,
                   const char* kind)
{
    // Searches the raw JSON because ReadFan runs before the temperatures are read. The first match
    // wins; a label used twice is refused later, by CheckLabelsUnique.
    const std::string label = r.TextOf(value, field);
    for (size_t row = 0; row < items.size(); ++row) {
        const JsonValue& item = items[row];
        // The order of the tests matters: the label is looked up only in an object that has one,
        // and taken as a string only when it is one. Malformed rows are passed over here, and
        // reported when their own turn to be read comes.
        if (item.is_object() && item.contains("label") && item["label"].is_string() &&
            item["label"].get_ref<const std::string&>() == label)
            return row;
    }
    r.Fail(value, std::string("no ") + kind + " is labelled " + Quoted(label));
}

// "fan": one fan's label, or a list of the labels of the fans that cool it.
void ReadCoolingFans(Reader& r, const std::vector<Fan>& fans, TemperatureSensor& t)
{
    // The fans must have been read before, since labels are matched against the Fan rows. The
    // first label goes to t.fan and the others to t.moreFans: with fans A, B and C in rows 0 to 2,
    // ["C", "A"] gives fan 2 and moreFans {0}.
    const JsonValue& fan = r.Required("fan");
    auto row = [&](const JsonValue& label) {
        const std::string text = r.TextOf(label, "fan");
        for (size_t f = 0; f < fans.size(); ++f)
            if (fans[f].label == text) return f;
        r.Fail(label, "no fan is labelled " + Quoted(text));
    };
    if (!fan.is_array()) {
        t.fan = row(fan);
        return;
    }
    // Tested before fan[0] is touched, which an empty list does not have.
    if (fan.empty()) r.Fail(fan, "\"fan\" lists no fan");
    t.fan = row(fan[0]);
    for (size_t i = 1; i < fan.size(); ++i) {
        const size_t more = row(fan[i]);
        // The airflows count as a mean, so a fan listed twice would weigh double in it.
        if (more == t.fan || std::find(t.moreFans.begin(), t.moreFans.end(), more) != t.moreFans.end())
            r.Fail(fan[i], "a fan stands twice in \"fan\"");
        t.moreFans.push_back(more);
    }
}

// Call it after the encoding and the scale are in t: the check at its end depends on both, and
// before that they would still be the defaults, which pass.
void ReadFraction(const JsonDocument& d, Reader& r, TemperatureSensor& t)
{
    const JsonValue* fraction = r.Optional("fraction");
    if (!fraction) return;
    Reader f(d, *fraction, "the fraction of temperature " + Quoted(t.label));
    t.fraction = ReadLivingRegister(f);
    if (const JsonValue* resolution = f.Optional("resolution")) {
        t.fractionResolution = f.NumberOf(*resolution, "resolution", 1.0 / 256, 0.5);
        // Multiplying by 256 is exact in binary, so the remainder can be compared with 0: 0.125
        // gives 32 and passes, 0.3 gives about 76.8 and fails.
        if (std::fmod(t.fractionResolution * 256, 1) != 0)
            f.Fail(*resolution, "the resolution is a whole number of 1/256 degrees");
    }
    // The fraction register supplies what lies below one degree, so the main byte has to count
    // whole degrees; a scale of 0.5 would state the half degree twice.
    if (t.encoding != RawEncoding::Byte || t.scale != 1)
        f.Fail(*fraction, "a fraction register goes with a byte of whole degrees");
    f.Finish();
}

// fans is the finished list, needed to turn the "fan" labels into rows. Within the sensor, the
// encoding comes before the check of its second register, and encoding and scale before the
// fraction.
TemperatureSensor ReadTemperature(const JsonDocument& d, const JsonValue& value, const std::vector<Fan>& fans,
                                  size_t row)
{
    TemperatureSensor t;
    Reader r = LabelledPart(d, value, "temperature", row, t.label);
    t.at = ReadLivingRegister(r);
    t.encoding = ReadRawEncoding(r);
    CheckSecondRegister(r, t.at, IsWord(t.encoding));
    t.isSigned = r.OptionalBoolean("signed").value_or(false);
    t.scale = r.OptionalNumber("scale", 1e-6, 1000).value_or(1);
    t.offset = r.OptionalNumber("offset", kCelsiusSpanRange.low, kCelsiusSpanRange.high).value_or(0);
    ReadFraction(d, r, t);
    t.celsius = InRange(r, "celsius", kCelsiusRange);
    t.loadGain = r.OptionalNumber("load_gain", kCelsiusSpanRange.low, kCelsiusSpanRange.high).value_or(0);
    t.coolingGain = r.OptionalNumber("cooling", kCelsiusSpanRange.low, kCelsiusSpanRange.high).value_or(0);
    t.lagSeconds = InRange(r, "lag", kSecondsRange);
    ReadCoolingFans(r, fans, t);
    t.limits = ReadLimits(r, kCelsiusRange);
    r.Finish();
    return t;
}

SpeedRegister ReadSpeed(const JsonDocument& d, const JsonValue& value, const std::string& what)
{
    Reader r(d, value, what);
    SpeedRegister s;
    s.at = ReadLivingRegister(r);
    s.encoding = SpeedEncoding(r.Choice("encoding", SpeedEncodingNames()));
    CheckSecondRegister(r, s.at, IsWord(s.encoding));
    // A count means nothing without its constant, so a tachometer form must state it, and the
    // lower limit of 1 rules out 0. The rpm forms can do without a factor and then count single
    // rpm.
    if (IsTachometer(s.encoding))
        s.constant = r.Number("constant", 1, 1e9);
    else
        s.factor = r.OptionalNumber("factor", 1e-3, 1000).value_or(1);
    r.Finish();
    return s;
}

// The encoding is read first because it sets the largest raw value, top, for all the duty's
// numbers. ReadCurve later relies on f.restore being filled in here.
void ReadDuty(const JsonDocument& d, Reader& fan, Fan& f)
{
    Reader duty(d, fan.Required("duty"), "the duty of fan " + Quoted(f.label));
    f.duty = ReadLivingRegister(duty);
    f.dutyEncoding = ReadRawEncoding(duty);
    CheckSecondRegister(duty, f.duty, IsWord(f.dutyEncoding));
    const uint64_t top = IsWord(f.dutyEncoding) ? 0xFFFF : 0xFF;
    // Without "max" the 100 of the Fan struct stays, for a word as for a byte. A "max" of 0
    // becomes 1, so the range is not empty even when no "min" is given and dutyMin stays 0.
    f.dutyMax = unsigned(std::max<uint64_t>(1, duty.OptionalInteger("max", top).value_or(f.dutyMax)));
    if (const JsonValue* min = duty.Optional("min")) {
        f.dutyMin = unsigned(duty.IntegerOf(*min, "min", top));
        if (f.dutyMin >= f.dutyMax) duty.Fail(*min, "its \"min\" is not below its \"max\"");
    }
    f.dutyInverted = duty.OptionalBoolean("inverted").value_or(false);
    // Held only to what the register can store, not to min..max: with a max of 100, an initial
    // duty of 200 is accepted in a byte and counts as 100.
    f.initialDuty = unsigned(duty.Integer("initial", top));
    // Also bounded by the register alone, so the handing-back value can lie outside the duty
    // range, such as 255 with a max of 100.
    if (const auto restore = duty.OptionalInteger("restore", top)) f.restore = unsigned(*restore);
    duty.Finish();
}

// Without "mode" f.mode stays empty and the fan has no switching register; a restore duty can
// still hand it to the firmware.
void ReadMode(const JsonDocument& d, Reader& fan, Fan& f)
{
    const JsonValue* value = fan.Optional("mode");
    if (!value) return;
    Reader r(d, *value, "the mode of fan " + Quoted(f.label));
    FanMode mode;
    mode.at = ReadLivingRegister(r);
    mode.manual = uint8_t(r.Integer("manual", 0xFF));
    const JsonValue& automatic = r.Required("automatic");
    mode.automatic = uint8_t(r.IntegerOf(automatic, "automatic", 0xFF));
    // With equal values the register's content could not tell which of the two modes is set.
    if (mode.automatic == mode.manual) r.Fail(automatic, "\"manual\" and \"automatic\" are one value");
    // When "initial" is left out, the fan starts in automatic mode.
    mode.initialAutomatic = r.OptionalChoice("initial", kModeNames).value_or(1) == 1;
    r.Finish();
    f.mode = mode;
}

// Runs after ReadDuty and ReadMode, whose f.restore and f.mode decide whether a curve is needed.
// It is checked both ways: automatic mode without a curve would have no duty to follow, and a
// curve without a mode or a restore duty could not be reached.
void ReadCurve(const JsonDocument& d, Reader& fan, Fan& f, const JsonValue::array_t& temperatures)
{
    const JsonValue* value = fan.Optional("curve");
    if (!value) {
        if (f.mode || f.restore) fan.Fail(fan.Value(), "automatic mode needs the firmware's \"curve\"");
        return;
    }
    Reader r(d, *value, "the curve of fan " + Quoted(f.label));
    if (!f.mode && !f.restore)
        r.Fail(*value, "a curve needs a \"mode\" register or a duty's \"restore\" to be switched to");
    FirmwareCurve curve;
    curve.source = RowLabelled(r, r.Required("source"), "source", temperatures, "temperature");
    const JsonValue& points = r.Required("points");
    for (const JsonValue& point : r.Items(points, "points")) {
        const JsonValue::array_t& pair = r.Items(point, "points");
        if (pair.size() != 2) r.Fail(point, "a point [CELSIUS, PERCENT] was expected");
        const CurvePoint read{r.NumberOf(pair[0], "points", kCelsiusRange.low, kCelsiusRange.high),
                              r.NumberOf(pair[1], "points", kPercentRange.low, kPercentRange.high)};
        // Strictly rising, so two neighbouring points are always some degrees apart and the line
        // between them has a defined slope. The points 40, 40 fail, as do 50, 40.
        if (!curve.points.empty() && read.celsius <= curve.points.back().celsius)
            r.Fail(point, "the points go up in temperature");
        curve.points.push_back(read);
    }
    // The count is checked after the loop, so a mistake in a single point is reported before a
    // wrong number of points.
    if (curve.points.empty() || curve.points.size() > kMaxCurvePoints)
        r.Fail(points, "1 to " + std::to_string(kMaxCurvePoints) + " points");
    r.Finish();
    f.curve = std::move(curve);
}

// temperatures is the raw JSON list, as the sensors are read after the fans; only the curve uses
// it, to find its source row.
Fan ReadFan(const JsonDocument& d, const JsonValue& value, size_t row, const JsonValue::array_t& temperatures)
{
    Fan f;
    Reader r = LabelledPart(d, value, "fan", row, f.label);
    ReadDuty(d, r, f);
    for (const JsonValue& speed : r.Items(r.Required("speed"), "speed"))
        f.speeds.push_back(ReadSpeed(d, speed, "a speed of fan " + Quoted(f.label)));
    double rpm[2];
    r.Range("rpm", kRpmRange.low, kRpmRange.high, rpm);
    f.minRpm = rpm[0];
    f.maxRpm = rpm[1];
    f.lagSeconds = InRange(r, "lag", kSecondsRange);
    f.limits = ReadLimits(r, kRpmRange);
    ReadMode(d, r, f);
    ReadCurve(d, r, f, temperatures);
    r.Finish();
    return f;
}

Voltage ReadVoltage(const JsonDocument& d, const JsonValue& value, size_t row)
{
    Voltage v;
    Reader r = LabelledPart(d, value, "voltage", row, v.label);
    v.at = ReadLivingRegister(r);
    v.encoding = ReadRawEncoding(r);
    CheckSecondRegister(r, v.at, IsWord(v.encoding));
    v.stepVolts = r.OptionalNumber("step", 1e-6, 10).value_or(0.008);
    v.divider = r.OptionalNumber("divider", 1e-3, 1000).value_or(1);
    v.offset = r.OptionalNumber("offset", -kMaxVolts, kMaxVolts).value_or(0);
    // Kept as a JSON value and not only as a number, so that a nominal value the register cannot
    // show is reported at its own place.
    const JsonValue& nominal = r.Required("nominal");
    v.nominalVolts = r.NumberOf(nominal, "nominal", -kMaxVolts, kMaxVolts);
    const long steps = std::lround((v.nominalVolts - v.offset) / (v.stepVolts * v.divider));
    if (steps < 0 || steps > (IsWord(v.encoding) ? 0xFFFF : 0xFF))
        r.Fail(nominal, "the nominal value does not fit the register's steps");
    v.bandSteps = r.OptionalNumber("band", 0, 255).value_or(0);
    // A negative droop is allowed: the rail then reads higher under load.
    v.droopSteps = r.OptionalNumber("droop", -255, 255).value_or(0);
    v.limits = ReadLimits(r, {"volts", -kMaxVolts, kMaxVolts});
    r.Finish();
    return v;
}

// Naming the section switches the load on unless "on" is false, while a profile without the
// section keeps the struct's off. A range that is left out keeps its default, such as 5 to 40 idle
// seconds. Lengths start at 0.1 s, so no stretch can be empty.
void ReadLoad(const JsonDocument& d, const JsonValue& value, LoadPattern& load)
{
    Reader r(d, value, "the load");
    load.on = r.OptionalBoolean("on").value_or(true);
    if (const JsonValue* v = r.Optional("idle_seconds"))
        r.RangeOf(*v, "idle_seconds", 0.1, kSecondsRange.high, load.idleSeconds);
    if (const JsonValue* v = r.Optional("burst_seconds"))
        r.RangeOf(*v, "burst_seconds", 0.1, kSecondsRange.high, load.burstSeconds);
    if (const JsonValue* v = r.Optional("idle_load")) r.RangeOf(*v, "idle_load", 0, 1, load.idleLoad);
    if (const JsonValue* v = r.Optional("burst_load")) r.RangeOf(*v, "burst_load", 0, 1, load.burstLoad);
    r.Finish();
}

// As with the load, the section's presence switches the noise on. Both amplitudes are 0 unless
// given, so an empty section is on but moves nothing.
void ReadNoise(const JsonDocument& d, const JsonValue& value, Noise& noise)
{
    Reader r(d, value, "the noise");
    noise.on = r.OptionalBoolean("on").value_or(true);
    noise.tachometerRpm = r.OptionalNumber("tachometer_rpm", 0, 1000).value_or(0);
    noise.temperatureCelsius = r.OptionalNumber("temperature_celsius", 0, 10).value_or(0);
    r.Finish();
}

FixedBlock ReadFixedBlock(const JsonDocument& d, const JsonValue& value, size_t row)
{
    Reader r(d, value, "register block " + std::to_string(row));
    FixedBlock block;
    const JsonValue& spaceValue = r.Required("space");
    block.space = r.TextOf(spaceValue, "space");
    const FixedSpace* space = FindFixedSpace(block.space);
    if (!space) r.Fail(spaceValue, "no register space is called " + Quoted(block.space));
    const JsonValue* selectors = r.Optional("selectors");
    // The key is known to be missing, so this call is there only to fail with the reader's usual
    // message. A space without selectors may leave the key out.
    if (!selectors && !space->selectors.empty()) r.Required("selectors");
    if (selectors) {
        Reader s(d, *selectors, "the selectors of register block " + std::to_string(row));
        // Goes by the space's own order, not the order of keys in the JSON, because FixedBlock
        // stores bare numbers: the first is always the space's first selector.
        for (const auto& [name, max] : space->selectors) block.selectors.push_back(uint32_t(s.Integer(name, max)));
        s.Finish();
    }
    const JsonValue& first = r.Required("first");
    block.first = r.IntegerOf(first, "first", space->size - 1);
    const JsonValue::array_t& values = r.Items(r.Required("values"), "values");
    block.values.reserve(values.size());
    for (const JsonValue& item : values) {
        // A null keeps its place as an empty value, so those after it stay on their registers:
        // from 0x10 on, [1, null, 3] sets 0x10 and 0x12 and leaves 0x11 alone.
        if (item.is_null())
            block.values.emplace_back();
        else
            block.values.emplace_back(uint8_t(r.IntegerOf(item, "values", 0xFF)));
    }
    // The block may end exactly at the space's end: with a size of 256 and first at 240, 16 values
    // fit and 17 do not.
    if (block.first + block.values.size() > space->size)
        r.Fail(first, "register out of range: the values run past the space's end");
    // What velmctl dump --json adds: checked, so a hand-edited block cannot say two things.
    if (const JsonValue* last = r.Optional("last");
        last &&
        (block.values.empty() || r.IntegerOf(*last, "last", UINT64_MAX >> 12) != block.first + block.values.size() - 1))
        r.Fail(*last, "\"last\" does not match \"first\" and the values");
    // Accepted because dumps carry it, but its value is dropped; it is not compared with the
    // number of nulls.
    r.OptionalInteger("unreadable", UINT32_MAX);
    r.Finish();
    return block;
}

bool ValidName(const std::string& name)
{
    return !name.empty() && name.size() <= 64 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
               std::string::npos;
}

// Gives names such as "ec 0x62", the form used in the messages about claimed registers.
std::string RegisterName(const LivingRegister& r)
{
    char text[16];
    std::snprintf(text, sizeof text, " 0x%02x", r.index);
    return std::string(NameOf(r.space)) + text;
}

// The rows of the document's list key, to place a mistake found in the profile.
const JsonValue& Row(const JsonValue& document, std::string_view key, size_t row)
{
    // Rows of the profile and of the document agree because ReadProfile appends exactly one part
    // for each item, in order. Skipping an item there would make messages point at the wrong row.
    return document.at(std::string(key)).at(row);
}

// No register belongs to two living parts: the board could not say which one it reads.
void CheckOneRegisterOnePart(const BoardProfile& p, const JsonDocument& d)
{
    // From a register to the description of the part that claimed it first. The fixed blocks are
    // checked last, against the finished map.
    std::map<std::pair<LivingSpace, uint8_t>, std::string> claims;
    auto claim = [&](const std::vector<LivingRegister>& registers, const std::string& part, const JsonValue& value) {
        for (const LivingRegister& r : registers) {
            // try_emplace leaves an existing entry as it was, so at->second still names the
            // earlier part for the message. One part naming a register twice fails too, such as a
            // sensor whose fraction is its own register.
            auto [at, added] = claims.try_emplace({r.space, r.index}, part);
            if (!added)
                d.Fail(value, "two parts on one register: " + RegisterName(r) + " is " + at->second + " and " + part);
        }
    };
    const JsonValue& root = d.Root();
    for (size_t i = 0; i < p.temperatures.size(); ++i)
        claim(RegistersOf(p.temperatures[i]), "temperature " + Quoted(p.temperatures[i].label),
              Row(root, "temperatures", i));
    for (size_t i = 0; i < p.fans.size(); ++i) {
        const Fan& f = p.fans[i];
        const std::vector<LivingRegister> duty = RegistersOf(f);
        // RegistersOf(f) ends with the mode register, if there is one. Only the duty's part is
        // claimed here, so that a clash names the duty or the mode and not just the fan.
        claim({duty.begin(), duty.begin() + (IsWord(f.dutyEncoding) ? 2 : 1)}, "the duty of fan " + Quoted(f.label),
              Row(root, "fans", i));
        if (f.mode) claim({f.mode->at}, "the mode of fan " + Quoted(f.label), Row(root, "fans", i));
        for (const SpeedRegister& s : f.speeds)
            claim(RegistersOf(s), "a speed of fan " + Quoted(f.label), Row(root, "fans", i));
    }
    for (size_t i = 0; i < p.voltages.size(); ++i)
        claim(RegistersOf(p.voltages[i]), "voltage " + Quoted(p.voltages[i].label), Row(root, "voltages", i));
    // Fixed contents of bank 0 under a living part would be overwritten by it, never seen.
    for (size_t b = 0; b < p.registers.size(); ++b) {
        const FixedBlock& block = p.registers[b];
        const bool hwm = block.space == "hwm";
        // Living parts are only in bank 0 of these two spaces, so other blocks cannot meet one.
        // The first selector is taken as the bank.
        if ((!hwm && block.space != "ec") || block.selectors.empty() || block.selectors[0] != 0) continue;
        for (size_t i = 0; i < block.values.size(); ++i) {
            const LivingRegister r{hwm ? LivingSpace::Hwm : LivingSpace::Ec, uint8_t(block.first + i)};
            // Only a register with a value clashes. With a fan's duty at 0x60, a block holding 20
            // there is refused, while one with null there passes.
            if (auto at = claims.find({r.space, r.index}); block.values[i] && at != claims.end())
                d.Fail(Row(root, "registers", b), "two parts on one register: " + RegisterName(r) + " is " +
                                                      at->second + " and register block " + std::to_string(b) +
                                                      " (null there leaves it to the part)");
        }
    }
}

// One set serves all three lists, so a fan and a temperature cannot share a label either. Curves
// and cooling fans refer to parts by label, and lookups stop at the first match, so a second part
// of the same name could not be referred to.
void CheckLabelsUnique(const BoardProfile& p, const JsonDocument& d)
{
    std::set<std::string> labels;
    auto add = [&](const std::string& label, std::string_view list, size_t row) {
        if (!labels.insert(label).second) d.Fail(Row(d.Root(), list, row), "two parts are labelled " + Quoted(label));
    };
    for (size_t i = 0; i < p.temperatures.size(); ++i) add(p.temperatures[i].label, "temperatures", i);
    for (size_t i = 0; i < p.fans.size(); ++i) add(p.fans[i].label, "fans", i);
    for (size_t i = 0; i < p.voltages.size(); ++i) add(p.voltages[i].label, "voltages", i);
}

BoardProfile ReadProfile(const JsonDocument& d)
{
    Reader r(d, d.Root(), "the profile");
    BoardProfile p;
    // Where an editor finds the profile's schema: the reader needs nothing of it.
    r.OptionalText("$schema");
    // Checked ahead of the other parts, so a document of another kind or version is reported as
    // that and not as a mistake in some field.
    const JsonValue& version = r.Required("velmsim-board");
    if (!version.is_number_integer() || version.get<int64_t>() != kProfileVersion)
        d.Fail(version, "not a board profile of version 1 (\"velmsim-board\": 1)");
    const JsonValue& name = r.Required("name");
    p.name = r.TextOf(name, "name");
    if (!ValidName(p.name)) d.Fail(name, "the profile: a name is 1 to 64 letters, digits, '.', '_' or '-'");
    {
        Reader id(d, r.Required("identification"), "the identification");
        p.maker = id.Text("maker");
        p.product = id.Text("product");
        p.bios = id.Text("bios");
        id.Finish();
    }
    const JsonValue::array_t& blocks = OptionalItems(r, "registers");
    for (size_t i = 0; i < blocks.size(); ++i) p.registers.push_back(ReadFixedBlock(d, blocks[i], i));
    // Fans and temperatures refer to each other. Both raw lists are fetched first; the fans find
    // their curve's source in the raw temperatures, then the temperatures find their fans in the
    // finished p.fans. Swapping the two loops would leave p.fans empty for ReadCoolingFans.
    const JsonValue::array_t& fans = OptionalItems(r, "fans");
    const JsonValue::array_t& temperatures = OptionalItems(r, "temperatures");
    for (size_t i = 0; i < fans.size(); ++i) p.fans.push_back(ReadFan(d, fans[i], i, temperatures));
    for (size_t i = 0; i < temperatures.size(); ++i)
        p.temperatures.push_back(ReadTemperature(d, temperatures[i], p.fans, i));
    const JsonValue::array_t& voltages = OptionalItems(r, "voltages");
    for (size_t i = 0; i < voltages.size(); ++i) p.voltages.push_back(ReadVoltage(d, voltages[i], i));
    if (const JsonValue* load = r.Optional("load")) ReadLoad(d, *load, p.load);
    if (const JsonValue* noise = r.Optional("noise")) ReadNoise(d, *noise, p.noise);
    r.Finish();
    // These checks compare parts across lists, so they wait until all are read. Labels come first,
    // so that a message about a shared register names its parts without ambiguity.
    CheckLabelsUnique(p, d);
    CheckOneRegisterOnePart(p, d);
    return p;
}

}  // namespace

// Mistakes anywhere in the readers arrive here as exceptions and become load.problem, so a caller
// sees either a whole profile or a problem, not a half-read board. Running out of memory, or a
// container asked to exceed its largest size, is reported in the same way; other exceptions pass
// through.
ProfileLoad ParseBoardProfile(std::string_view text, std::string_view source, uint64_t maxBytes)
{
    ProfileLoad load;
    try {
        const JsonDocument document = JsonDocument::Parse(text, {.maxBytes = maxBytes});
        load.profile = ReadProfile(document);
    } catch (const JsonMistake& mistake) {
        load.profile.reset();
        load.problem = Described(source, mistake);
    } catch (const std::bad_alloc&) {
        load.profile.reset();
        load.problem = std::string(source) + ": the profile is too large for this process's memory";
    } catch (const std::length_error&) {
        load.profile.reset();
        load.problem = std::string(source) + ": the profile is too large for this process's memory";
    }
    return load;
}

}  // namespace velmsim

namespace velmsim {

// A file that cannot be read gets a problem without line and column, as there is no text to point
// into. Once read, its text goes through ParseBoardProfile under the same source name and the same
// size limit, by that function's default.
ProfileLoad LoadBoardProfileFile(const std::filesystem::path& path, std::string_view source)
{
    const JsonFileText file = ReadJsonFile(path, kMaxProfileBytes, "the board profile");
    if (!file.text) return {std::nullopt, std::string(source) + ": " + file.problem};
    return ParseBoardProfile(*file.text, source);
}

}  // namespace velmsim
