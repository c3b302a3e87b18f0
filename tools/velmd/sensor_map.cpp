#include "sensor_map.h"

#include <algorithm>
#include <cmath>
#include <map>

using velmsim::BoardProfile;
using velmsim::LivingRegister;
using velmsim::LivingSpace;

namespace {

// hwmon numbers temperatures and fans from 1, voltages from 0.
struct KindRow {
    SensorKind kind;
    const char* name;
    const char* unit;
    const char* prefix;
    unsigned first;
};
constexpr KindRow kKinds[] = {
    {SensorKind::Temperature, "temperature", "celsius", "temp", 1},
    {SensorKind::Fan, "fan", "rpm", "fan", 1},
    {SensorKind::Voltage, "voltage", "volts", "in", 0},
};

const KindRow& RowOf(SensorKind kind)
{
    return *std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindRow& row) { return row.kind == kind; });
}

class Numbering {
public:
    std::string Next(LivingSpace space, const std::string& prefix, unsigned first)
    {
        auto [it, fresh] = next_.try_emplace({space, prefix}, first);
        return prefix + std::to_string(it->second++);
    }

private:
    std::map<std::pair<LivingSpace, std::string>, unsigned> next_;
};

SensorInfo Describe(Numbering& numbering, const std::string& label, SensorKind kind, LivingSpace space)
{
    const KindRow& row = RowOf(kind);
    const std::string sensor = numbering.Next(space, row.prefix, row.first);
    return {std::string(velmsim::NameOf(space)) + "." + sensor, label, kind, ChipOf(space), sensor, {}};
}

std::optional<unsigned> Word(const LivingRegister& at, bool bigEndian, const RegisterBytes& bytes)
{
    const auto first = bytes(at);
    const auto second = bytes({at.space, uint8_t(at.index + 1)});
    if (!first || !second) return std::nullopt;
    return bigEndian ? unsigned(*first) << 8 | *second : unsigned(*second) << 8 | *first;
}

std::optional<double> Celsius(const velmsim::TemperatureSensor& t, const RegisterBytes& bytes)
{
    if (t.encoding == velmsim::TemperatureEncoding::Byte) {
        const auto raw = bytes(t.at);
        return raw ? std::optional<double>(*raw) : std::nullopt;
    }
    const auto raw = Word(t.at, t.encoding == velmsim::TemperatureEncoding::WordBigEndian, bytes);
    return raw ? std::optional<double>(*raw * t.scale) : std::nullopt;
}

// A tachometer count of 0 or 0xFF is a fan too slow to count: 0 rpm.
std::optional<double> Rpm(const velmsim::SpeedRegister& s, const RegisterBytes& bytes)
{
    if (s.encoding != velmsim::SpeedEncoding::Tachometer) {
        const auto raw = Word(s.at, s.encoding == velmsim::SpeedEncoding::RpmBigEndian, bytes);
        return raw ? std::optional<double>(*raw) : std::nullopt;
    }
    const auto count = bytes(s.at);
    if (!count) return std::nullopt;
    return *count == 0 || *count == 0xFF ? 0 : s.constant / *count;
}

void Cover(std::vector<RegisterSpan>& bursts, const std::vector<LivingRegister>& registers)
{
    for (const LivingRegister& r : registers) {
        auto span =
            std::find_if(bursts.begin(), bursts.end(), [&](const RegisterSpan& s) { return s.space == r.space; });
        if (span == bursts.end()) {
            bursts.push_back({r.space, 0, r.index, r.index});
            continue;
        }
        span->first = std::min(span->first, r.index);
        span->last = std::max(span->last, r.index);
    }
}

}  // namespace

std::string ChipOf(LivingSpace space)
{
    return "platform_velmhw_" + std::string(velmsim::NameOf(space));
}

std::string_view KindName(SensorKind kind)
{
    return RowOf(kind).name;
}

std::string_view UnitName(SensorKind kind)
{
    return RowOf(kind).unit;
}

SensorMap MapSensors(const BoardProfile& profile)
{
    SensorMap map;
    Numbering numbering;
    for (const velmsim::TemperatureSensor& t : profile.temperatures) {
        map.sensors.push_back(Describe(numbering, t.label, SensorKind::Temperature, t.at.space));
        Cover(map.bursts, velmsim::RegistersOf(t));
    }
    for (const velmsim::Fan& fan : profile.fans) {
        if (!fan.speeds.empty()) {
            map.sensors.push_back(Describe(numbering, fan.label, SensorKind::Fan, fan.speeds[0].at.space));
            Cover(map.bursts, velmsim::RegistersOf(fan.speeds[0]));
        }
        map.pwms.push_back({fan.label, ChipOf(fan.duty.space), numbering.Next(fan.duty.space, "pwm", 1), fan.duty,
                            fan.dutyMax, fan.dutyInverted});
        Cover(map.bursts, {fan.duty});
    }
    for (const velmsim::Voltage& v : profile.voltages) {
        map.sensors.push_back(Describe(numbering, v.label, SensorKind::Voltage, v.at.space));
        Cover(map.bursts, {v.at});
    }
    std::stable_sort(map.bursts.begin(), map.bursts.end(),
                     [](const RegisterSpan& a, const RegisterSpan& b) { return a.space < b.space; });
    return map;
}

std::vector<std::optional<double>> SensorValues(const BoardProfile& profile, const RegisterBytes& bytes)
{
    std::vector<std::optional<double>> values;
    for (const velmsim::TemperatureSensor& t : profile.temperatures) values.push_back(Celsius(t, bytes));
    for (const velmsim::Fan& fan : profile.fans)
        if (!fan.speeds.empty()) values.push_back(Rpm(fan.speeds[0], bytes));
    for (const velmsim::Voltage& v : profile.voltages) {
        const auto raw = bytes(v.at);
        values.push_back(raw ? std::optional<double>(*raw * v.stepVolts * v.divider) : std::nullopt);
    }
    return values;
}

std::optional<double> PwmValue(const PwmInfo& pwm, const RegisterBytes& bytes)
{
    const auto raw = bytes(pwm.duty);
    if (!raw || pwm.dutyMax == 0) return std::nullopt;
    const double share = std::min(1.0, double(*raw) / pwm.dutyMax);
    return std::round((pwm.inverted ? 1 - share : share) * 255);
}
