// Included from beside it: native builds (the fuzzer) put only the tree's root on the include path.
#include "sensor_values.h"

#include <algorithm>

namespace velmsim {
namespace {

// Two registers from at: big-endian (at holds the high byte) or little-endian.
std::optional<unsigned> Word(const LivingRegister& at, bool bigEndian, const RegisterBytes& bytes)
{
    const auto first = bytes(at);
    const auto second = bytes({at.space, uint8_t(at.index + 1)});
    if (!first || !second) return std::nullopt;
    return bigEndian ? unsigned(*first) << 8 | *second : unsigned(*second) << 8 | *first;
}

// The first speed register of each fan that has one: the one a fan's speed is read from.
const SpeedRegister* ShownSpeed(const Fan& fan)
{
    return fan.speeds.empty() ? nullptr : &fan.speeds.front();
}

}  // namespace

std::optional<double> CelsiusOf(const TemperatureSensor& t, const RegisterBytes& bytes)
{
    if (t.encoding == TemperatureEncoding::Byte) {
        const auto raw = bytes(t.at);
        return raw ? std::optional<double>(*raw) : std::nullopt;
    }
    const auto raw = Word(t.at, t.encoding == TemperatureEncoding::WordBigEndian, bytes);
    return raw ? std::optional<double>(*raw * t.scale) : std::nullopt;
}

// A tachometer count of 0 or 0xFF is a fan too slow to count.
std::optional<double> RpmOf(const SpeedRegister& s, const RegisterBytes& bytes)
{
    if (s.encoding != SpeedEncoding::Tachometer) {
        const auto raw = Word(s.at, s.encoding == SpeedEncoding::RpmBigEndian, bytes);
        return raw ? std::optional<double>(*raw) : std::nullopt;
    }
    const auto count = bytes(s.at);
    if (!count) return std::nullopt;
    return *count == 0 || *count == 0xFF ? 0 : s.constant / *count;
}

std::optional<double> VoltsOf(const Voltage& v, const RegisterBytes& bytes)
{
    const auto raw = bytes(v.at);
    return raw ? std::optional<double>(*raw * v.stepVolts * v.divider) : std::nullopt;
}

std::vector<SensorValue> ReadSensorValues(const BoardProfile& profile, const RegisterBytes& bytes)
{
    std::vector<SensorValue> values;
    for (const TemperatureSensor& t : profile.temperatures)
        values.push_back({t.label, SensorKind::Temperature, t.at, CelsiusOf(t, bytes)});
    for (const Fan& fan : profile.fans)
        if (const SpeedRegister* speed = ShownSpeed(fan))
            values.push_back({fan.label, SensorKind::Fan, speed->at, RpmOf(*speed, bytes)});
    for (const Voltage& v : profile.voltages) values.push_back({v.label, SensorKind::Voltage, v.at, VoltsOf(v, bytes)});
    return values;
}

std::vector<RegisterGroup> SensorRegisters(const BoardProfile& profile)
{
    std::vector<RegisterGroup> groups;
    auto add = [&](const std::vector<LivingRegister>& registers) {
        for (const LivingRegister& r : registers) {
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const RegisterGroup& g) { return g.space == r.space && g.bank == 0; });
            if (group == groups.end()) group = groups.insert(groups.end(), RegisterGroup{r.space, 0, {}});
            group->indices.push_back(r.index);
        }
    };
    for (const TemperatureSensor& t : profile.temperatures) add(RegistersOf(t));
    for (const Fan& fan : profile.fans)
        if (const SpeedRegister* speed = ShownSpeed(fan)) add(RegistersOf(*speed));
    for (const Voltage& v : profile.voltages) add({v.at});
    for (RegisterGroup& g : groups) {
        std::sort(g.indices.begin(), g.indices.end());
        g.indices.erase(std::unique(g.indices.begin(), g.indices.end()), g.indices.end());
    }
    std::sort(groups.begin(), groups.end(), [](const RegisterGroup& a, const RegisterGroup& b) {
        return std::pair(a.space, a.bank) < std::pair(b.space, b.bank);
    });
    return groups;
}

}  // namespace velmsim
