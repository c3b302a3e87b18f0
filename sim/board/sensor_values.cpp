// Included from beside it: native builds (the fuzzer) put only the tree's root on the include path.
#include "sensor_values.h"

#include <algorithm>
#include <cmath>

namespace velmsim {
namespace {

LivingRegister Next(const LivingRegister& at)
{
    // The index is cut back to a byte, so a word that starts at 0xFF takes its second byte from
    // index 0 of the same space.
    return {at.space, uint8_t(at.index + 1)};
}

// The raw number of a byte or of 16 bits from at (big-endian: at holds the
// high byte), two's complement when signed.
std::optional<double> RawOf(const LivingRegister& at, RawEncoding encoding, bool isSigned, const RegisterBytes& bytes)
{
    // The second byte is asked for only once the first has been read, and one unread byte leaves
    // the whole number without a value, so half a word is never decoded.
    const auto first = bytes(at);
    if (!first) return std::nullopt;
    // The cast to int8_t makes 0xF6 -10 when signed; unsigned it is 246.
    if (encoding == RawEncoding::Byte) return isSigned ? double(int8_t(*first)) : double(*first);
    const auto second = bytes(Next(at));
    if (!second) return std::nullopt;
    // With 0x01 at the first register and 0x2C at the next, big-endian gives 0x012C, 300, and the
    // other order 0x2C01, 11265.
    const unsigned word =
        encoding == RawEncoding::WordBigEndian ? unsigned(*first) << 8 | *second : unsigned(*second) << 8 | *first;
    return isSigned ? double(int16_t(word)) : double(word);
}

double AllOnes(RawEncoding encoding)
{
    return IsWord(encoding) ? 0xFFFF : 0xFF;
}

// The first speed register of each fan that has one: the one a fan's speed is read from.
const SpeedRegister* ShownSpeed(const Fan& fan)
{
    return fan.speeds.empty() ? nullptr : &fan.speeds.front();
}

SensorValue Valued(std::string label, SensorKind kind, LivingRegister at, std::optional<double> value, Limits limits)
{
    // A sensor that could not be read has no value to compare and so raises no alarm.
    const bool alarm = value && InAlarm(*value, limits);
    return {std::move(label), kind, at, value, limits, alarm};
}

}  // namespace

std::optional<double> CelsiusOf(const TemperatureSensor& t, const RegisterBytes& bytes)
{
    const auto raw = RawOf(t.at, t.encoding, t.isSigned, bytes);
    if (!raw) return std::nullopt;
    double celsius = *raw * t.scale + t.offset;
    if (t.fraction) {
        const auto fraction = bytes(*t.fraction);
        if (!fraction) return std::nullopt;
        // The fraction byte counts 256ths of a degree, and floor drops bits below the resolution:
        // 0xC0 is 0.75, which stays 0.75 at a resolution of 0.25 but becomes 0.5 at 0.5. It is
        // added to negative degrees too, so -1 and 0.75 make -0.25, the split PutCelsius writes.
        celsius += std::floor(*fraction / 256.0 / t.fractionResolution) * t.fractionResolution;
    }
    return celsius;
}

std::optional<double> RpmOf(const SpeedRegister& s, const RegisterBytes& bytes)
{
    const RawEncoding encoding = RawEncodingOf(s.encoding);
    const auto raw = RawOf(s.at, encoding, false, bytes);
    if (!raw) return std::nullopt;
    if (!IsTachometer(s.encoding)) return *raw * s.factor;
    // A tachometer counts time per turn, so speed is the constant over the count: 1000000 over 500
    // is 2000 rpm. Testing for 0 first also keeps the division from running on it.
    return *raw == 0 || *raw == AllOnes(encoding) ? 0 : s.constant / *raw;
}

std::optional<double> VoltsOf(const Voltage& v, const RegisterBytes& bytes)
{
    const auto raw = RawOf(v.at, v.encoding, false, bytes);
    return raw ? std::optional<double>(*raw * v.stepVolts * v.divider + v.offset) : std::nullopt;
}

bool InAlarm(double value, const Limits& limits)
{
    // Min and max themselves are still within limits, while crit already alarms when reached; a
    // limit that is not set is skipped.
    return (limits.min && value < *limits.min) || (limits.max && value > *limits.max) ||
           (limits.crit && value >= *limits.crit);
}

std::vector<SensorValue> ReadSensorValues(const BoardProfile& profile, const RegisterBytes& bytes)
{
    // A sensor whose registers could not be read keeps its place in the list, with an empty value.
    std::vector<SensorValue> values;
    for (const TemperatureSensor& t : profile.temperatures)
        values.push_back(Valued(t.label, SensorKind::Temperature, t.at, CelsiusOf(t, bytes), t.limits));
    for (const Fan& fan : profile.fans)
        if (const SpeedRegister* speed = ShownSpeed(fan))
            values.push_back(Valued(fan.label, SensorKind::Fan, speed->at, RpmOf(*speed, bytes), fan.limits));
    for (const Voltage& v : profile.voltages)
        values.push_back(Valued(v.label, SensorKind::Voltage, v.at, VoltsOf(v, bytes), v.limits));
    return values;
}

std::vector<RegisterGroup> GroupsOf(const std::vector<LivingRegister>& registers)
{
    std::vector<RegisterGroup> groups;
    for (const LivingRegister& r : registers) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RegisterGroup& g) { return g.space == r.space && g.bank == 0; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert
        // before the index is added through it.
        if (group == groups.end()) group = groups.insert(groups.end(), RegisterGroup{r.space, 0, {}});
        group->indices.push_back(r.index);
    }
    for (RegisterGroup& g : groups) {
        std::sort(g.indices.begin(), g.indices.end());
        // unique drops only neighbouring repeats, so it depends on the sort before it.
        g.indices.erase(std::unique(g.indices.begin(), g.indices.end()), g.indices.end());
    }
    std::sort(groups.begin(), groups.end(), [](const RegisterGroup& a, const RegisterGroup& b) {
        return std::pair(a.space, a.bank) < std::pair(b.space, b.bank);
    });
    return groups;
}

std::vector<RegisterGroup> SensorRegisters(const BoardProfile& profile)
{
    // Speeds are chosen with ShownSpeed, as in ReadSensorValues; if the two chose differently, a
    // value would be decoded from registers nobody had read.
    std::vector<LivingRegister> registers;
    auto add = [&](const std::vector<LivingRegister>& more) {
        registers.insert(registers.end(), more.begin(), more.end());
    };
    for (const TemperatureSensor& t : profile.temperatures) add(RegistersOf(t));
    for (const Fan& fan : profile.fans)
        if (const SpeedRegister* speed = ShownSpeed(fan)) add(RegistersOf(*speed));
    for (const Voltage& v : profile.voltages) add(RegistersOf(v));
    return GroupsOf(registers);
}

std::vector<RegisterGroup> FanRegisters(const BoardProfile& profile)
{
    std::vector<LivingRegister> registers;
    for (const Fan& fan : profile.fans) {
        for (const LivingRegister& r : RegistersOf(fan)) registers.push_back(r);
        if (const SpeedRegister* speed = ShownSpeed(fan))
            for (const LivingRegister& r : RegistersOf(*speed)) registers.push_back(r);
    }
    return GroupsOf(registers);
}

void PutRaw(const LivingRegister& at, RawEncoding encoding, bool isSigned, double raw, const PutByte& put)
{
    const double top = AllOnes(encoding);
    // For a signed byte top is 255, so the range is -128 to 127; for a signed word it is -32768 to
    // 32767.
    const double low = isSigned ? -(top + 1) / 2 : 0, high = isSigned ? (top - 1) / 2 : top;
    // NaN passes through clamp unchanged and lround has no defined result for it, so it is
    // replaced by 0 first.
    const long value = std::lround(std::clamp(std::isnan(raw) ? 0 : raw, low, high));
    // Masking leaves the two's complement bits of the encoding's width: -10 in a byte becomes
    // 0xF6.
    const unsigned bits = unsigned(value) & unsigned(top);
    if (encoding == RawEncoding::Byte) return put(at, uint8_t(bits));
    const bool big = encoding == RawEncoding::WordBigEndian;
    put(at, uint8_t(big ? bits >> 8 : bits));
    put(Next(at), uint8_t(big ? bits : bits >> 8));
}

double ResolutionOf(const TemperatureSensor& t)
{
    return t.fraction ? t.fractionResolution : t.scale;
}

void PutCelsius(const TemperatureSensor& t, double celsius, const PutByte& put)
{
    if (!t.fraction) return PutRaw(t.at, t.encoding, t.isSigned, (celsius - t.offset) / t.scale, put);
    // Whole degrees below, the rest in the fraction register's top bits.
    const double steps = std::round((celsius - t.offset) / t.fractionResolution) * t.fractionResolution;
    // Floor rather than truncation keeps the rest at or above 0, as the fraction register needs:
    // 45.25 splits into 45 and 0x40, and -0.25 into -1 and 0xC0.
    const double whole = std::floor(steps);
    PutRaw(t.at, t.encoding, t.isSigned, whole, put);
    put(*t.fraction, uint8_t(std::clamp((steps - whole) * 256, 0.0, 255.0)));
}

void PutRpm(const SpeedRegister& s, double rpm, const PutByte& put)
{
    const RawEncoding encoding = RawEncodingOf(s.encoding);
    if (!IsTachometer(s.encoding)) return PutRaw(s.at, encoding, false, rpm / s.factor, put);
    // Slower than the largest count shows is a fan too slow to count.
    const double count = rpm > 0 ? s.constant / rpm : AllOnes(encoding);
    // The lower bound of 1 keeps a very fast fan from being written as 0, which RpmOf reads as
    // stopped.
    PutRaw(s.at, encoding, false, std::clamp(count, 1.0, AllOnes(encoding)), put);
}

void PutVolts(const Voltage& v, double volts, const PutByte& put)
{
    // VoltsOf solved for the raw number: with a step of 0.008 V, a divider of 2 and no offset, 3.2
    // V is 200. PutRaw rounds it and holds it at 0 or above.
    PutRaw(v.at, v.encoding, false, (volts - v.offset) / (v.stepVolts * v.divider), put);
}

double DutyShare(const Fan& fan, unsigned raw)
{
    // Clamping first also keeps the unsigned subtraction below from wrapping. The range must not
    // be empty, since its width is the divisor: in 50 to 250, a raw 150 is 0.5.
    const unsigned clamped = std::clamp(raw, fan.dutyMin, fan.dutyMax);
    const double share = double(clamped - fan.dutyMin) / double(fan.dutyMax - fan.dutyMin);
    return fan.dutyInverted ? 1 - share : share;
}

unsigned RawDuty(const Fan& fan, double share)
{
    const double clamped = std::clamp(std::isnan(share) ? 0 : share, 0.0, 1.0);
    const double along = fan.dutyInverted ? 1 - clamped : clamped;
    // In a range of 50 to 250, a share of 0.3 gives 110, or 190 when inverted.
    return fan.dutyMin + unsigned(std::lround(along * double(fan.dutyMax - fan.dutyMin)));
}

std::optional<unsigned> RawDutyOf(const Fan& fan, const RegisterBytes& bytes)
{
    const auto raw = RawOf(fan.duty, fan.dutyEncoding, false, bytes);
    return raw ? std::optional<unsigned>(unsigned(*raw)) : std::nullopt;
}

std::vector<RegisterWrite> DutyWrites(const Fan& fan, unsigned raw)
{
    std::vector<RegisterWrite> writes;
    PutRaw(fan.duty, fan.dutyEncoding, false, raw, [&](const LivingRegister& at, uint8_t value) {
        writes.push_back({at, value});
    });
    return writes;
}

bool HasAutomaticMode(const Fan& fan)
{
    // Without a curve the fan has nothing to follow, so a mode register or restore duty alone does
    // not count.
    return fan.curve && (fan.mode || fan.restore);
}

std::optional<bool> IsAutomatic(const Fan& fan, const RegisterBytes& bytes)
{
    if (!HasAutomaticMode(fan)) return false;
    // The mode register decides when there is one, even if a restore duty is also set;
    // HandBackWrites keeps the same precedence. Any value other than the automatic one counts as
    // manual.
    if (fan.mode) {
        const auto mode = bytes(fan.mode->at);
        return mode ? std::optional<bool>(*mode == fan.mode->automatic) : std::nullopt;
    }
    const auto duty = RawDutyOf(fan, bytes);
    // Dereferencing restore is sound here: HasAutomaticMode held and there is no mode register, so
    // a restore duty exists.
    return duty ? std::optional<bool>(*duty == *fan.restore) : std::nullopt;
}

std::vector<RegisterWrite> HandBackWrites(const Fan& fan)
{
    if (!HasAutomaticMode(fan)) return {};
    if (fan.mode) return {{fan.mode->at, fan.mode->automatic}};
    return DutyWrites(fan, *fan.restore);
}

std::vector<RegisterWrite> ManualWrites(const Fan& fan)
{
    if (!HasAutomaticMode(fan) || !fan.mode) return {};
    return {{fan.mode->at, fan.mode->manual}};
}

unsigned ManualRawDuty(const Fan& fan, double share)
{
    const unsigned raw = RawDuty(fan, share);
    if (fan.mode || !fan.restore || raw != *fan.restore) return raw;
    // The neighbour is the one below, except at dutyMin, where stepping down would leave the
    // range: a restore duty of 128 becomes 127, while one of 0 with dutyMin 0 becomes 1.
    return raw > fan.dutyMin ? raw - 1 : raw + 1;
}

std::vector<RegisterWrite> InitialWrites(const Fan& fan)
{
    std::vector<RegisterWrite> writes = DutyWrites(fan, fan.initialDuty);
    // This goes by the mode register alone, so a fan without a curve gets its mode value as well.
    if (fan.mode) writes.push_back({fan.mode->at, fan.mode->initialAutomatic ? fan.mode->automatic : fan.mode->manual});
    return writes;
}

double CurvePercent(const FirmwareCurve& curve, double celsius)
{
    const std::vector<CurvePoint>& points = curve.points;
    if (points.empty()) return 0;
    if (celsius <= points.front().celsius) return points.front().percent;
    // Points must be in ascending temperature. The first one at or above celsius ends the segment,
    // and the one before lies strictly below, so the division never meets a zero width even where
    // two points share a temperature.
    for (size_t i = 1; i < points.size(); ++i)
        if (celsius <= points[i].celsius) {
            const CurvePoint& a = points[i - 1];
            const CurvePoint& b = points[i];
            // Between 40 degrees at 20 percent and 60 degrees at 60 percent, 50 degrees gives 40
            // percent.
            return a.percent + (b.percent - a.percent) * (celsius - a.celsius) / (b.celsius - a.celsius);
        }
    // Above the last point its percent holds; a NaN temperature ends here too, as every comparison
    // with it is false.
    return points.back().percent;
}

std::string_view KindName(SensorKind kind)
{
    return kind == SensorKind::Temperature ? "temperature" : kind == SensorKind::Fan ? "fan" : "voltage";
}

std::string_view UnitName(SensorKind kind)
{
    return kind == SensorKind::Temperature ? "celsius" : kind == SensorKind::Fan ? "rpm" : "volts";
}

}  // namespace velmsim
