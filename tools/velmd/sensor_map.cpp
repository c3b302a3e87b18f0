/*
 * Turns a board profile into what velmd serves: sensors named the hwmon way, one pwm channel per
 * fan, and the register bursts that cover both. MapSensors and SensorValues both walk
 * ReadSensorValues over the profile, so the two lists pair up by position and need the same
 * profile. The register bytes come in through the caller's callback.
 */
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
    const char* prefix;
    unsigned first;
};
constexpr KindRow kKinds[] = {
    {SensorKind::Temperature, "temp", 1},
    {SensorKind::Fan, "fan", 1},
    {SensorKind::Voltage, "in", 0},
};

// Precondition: kind has a row in kKinds. A new SensorKind needs its row there before it gets
// here.
const KindRow& RowOf(SensorKind kind)
{
    return *std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindRow& row) { return row.kind == kind; });
}

class Numbering {
public:
    std::string Next(LivingSpace space, const std::string& prefix, unsigned first)
    {
        // try_emplace leaves an existing counter alone, so first counts just for the first name of
        // a space and prefix: two voltages become in0 and in1, two fans fan1 and fan2.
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

// Widens a space's span until it holds each register: 0x20 to 0x30 with 0x45 added becomes 0x20 to
// 0x45, the gap included.
void Cover(std::vector<RegisterSpan>& bursts, const std::vector<LivingRegister>& registers)
{
    for (const LivingRegister& r : registers) {
        // Living registers are all of bank 0.
        auto span = std::find_if(bursts.begin(), bursts.end(),
                                 [&](const RegisterSpan& s) { return s.space == r.space && s.bank == 0; });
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

SensorMap MapSensors(const BoardProfile& profile)
{
    SensorMap map;
    Numbering numbering;
    // The sensors as the decoding unit lists them, read from nothing.
    const auto nothing = [](const LivingRegister&) { return std::optional<uint8_t>(); };
    for (const velmsim::SensorValue& sensor : velmsim::ReadSensorValues(profile, nothing)) {
        map.sensors.push_back(Describe(numbering, sensor.label, sensor.kind, sensor.at.space));
        map.sensors.back().limits = {sensor.limits.min, sensor.limits.max, sensor.limits.crit};
    }
    map.bursts = velmd::SpansOf(velmsim::SensorRegisters(profile));
    for (const velmsim::Fan& fan : profile.fans) {
        map.pwms.push_back({fan.label, ChipOf(fan.duty.space), numbering.Next(fan.duty.space, "pwm", 1), fan});
        std::vector<LivingRegister> duty;
        // Just the addresses are kept; the duty of 0 is not sent to the board.
        for (const velmsim::RegisterWrite& write : velmsim::DutyWrites(fan, 0)) duty.push_back(write.at);
        Cover(map.bursts, duty);
    }
    // Cover appends a span for a space that had none, so the order by space is restored here.
    std::stable_sort(map.bursts.begin(), map.bursts.end(),
                     [](const RegisterSpan& a, const RegisterSpan& b) { return a.space < b.space; });
    return map;
}

std::vector<std::optional<double>> SensorValues(const BoardProfile& profile, const RegisterBytes& bytes)
{
    std::vector<std::optional<double>> values;
    for (const velmsim::SensorValue& sensor : velmsim::ReadSensorValues(profile, bytes)) values.push_back(sensor.value);
    return values;
}

std::optional<double> PwmValue(const PwmInfo& pwm, const RegisterBytes& bytes)
{
    const auto raw = velmsim::RawDutyOf(pwm.fan, bytes);
    if (!raw) return std::nullopt;
    // A share of 0.5 is 127.5 and rounds up to 128.
    return std::round(velmsim::DutyShare(pwm.fan, *raw) * 255);
}
