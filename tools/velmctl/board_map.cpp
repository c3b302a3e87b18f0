#include "board_map.h"

#include "simulation.h"

#include <windows.h>

#include <filesystem>
#include <ostream>

using velmsim::BoardProfile;
using velmsim::LivingRegister;
using velmsim::LivingSpace;

std::wstring WideOf(std::string_view utf8)
{
    if (utf8.empty()) return {};
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size()));
    return wide;
}

std::string Utf8Of(std::wstring_view wide)
{
    if (wide.empty()) return {};
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), int(utf8.size()), nullptr, nullptr);
    return utf8;
}

velmsim::ProfileLoad LoadProfileFile(const std::wstring& path)
{
    return velmsim::LoadBoardProfileFile(std::filesystem::path(path), Utf8Of(path));
}

std::optional<BoardMap> LoadBoardMap(Session& session, int& status)
{
    status = kExitSetup;
    if (session.options.profile) {
        velmsim::ProfileLoad load = LoadProfileFile(*session.options.profile);
        if (!load.profile) {
            session.err << L"velmctl: --profile: " << WideOf(load.problem) << L'\n';
            return std::nullopt;
        }
        return BoardMap{std::move(*load.profile), false};
    }
    if (!session.options.simulate) {
        status = kExitUsage;
        session.err << L"velmctl: a real board needs --profile FILE to name its registers (velmctl help profile)\n";
        return std::nullopt;
    }
    const std::optional<std::string> json = SimulatedBoardProfileJson();
    velmsim::ProfileLoad load =
        json ? velmsim::ParseBoardProfile(*json, "the simulated board") : velmsim::ProfileLoad{std::nullopt, "none"};
    if (!load.profile) {
        session.err << L"velmctl: --simulate: the simulated board gives no profile: " << WideOf(load.problem) << L'\n';
        return std::nullopt;
    }
    return BoardMap{std::move(*load.profile), true};
}

namespace {

std::optional<uint8_t> Byte(const LivingRegister& at, const Sample& hwm, const Sample& ec)
{
    const Sample& sample = at.space == LivingSpace::Hwm ? hwm : ec;
    return at.index < sample.size() ? sample[at.index] : std::nullopt;
}

// Two registers from at: big-endian (at holds the high byte) or little-endian.
std::optional<unsigned> Word(const LivingRegister& at, bool bigEndian, const Sample& hwm, const Sample& ec)
{
    const auto first = Byte(at, hwm, ec);
    const auto second = Byte({at.space, uint8_t(at.index + 1)}, hwm, ec);
    if (!first || !second) return std::nullopt;
    return bigEndian ? unsigned(*first) << 8 | *second : unsigned(*second) << 8 | *first;
}

std::optional<double> Celsius(const velmsim::TemperatureSensor& t, const Sample& hwm, const Sample& ec)
{
    if (t.encoding == velmsim::TemperatureEncoding::Byte) {
        const auto raw = Byte(t.at, hwm, ec);
        return raw ? std::optional<double>(*raw) : std::nullopt;
    }
    const auto raw = Word(t.at, t.encoding == velmsim::TemperatureEncoding::WordBigEndian, hwm, ec);
    return raw ? std::optional<double>(*raw * t.scale) : std::nullopt;
}

// A fan's speed from its first speed register; a tachometer count of 0 or
// 0xFF is a fan too slow to count: 0 rpm.
std::optional<double> Rpm(const velmsim::SpeedRegister& s, const Sample& hwm, const Sample& ec)
{
    if (s.encoding != velmsim::SpeedEncoding::Tachometer) {
        const auto raw = Word(s.at, s.encoding == velmsim::SpeedEncoding::RpmBigEndian, hwm, ec);
        return raw ? std::optional<double>(*raw) : std::nullopt;
    }
    const auto count = Byte(s.at, hwm, ec);
    if (!count) return std::nullopt;
    return *count == 0 || *count == 0xFF ? 0 : s.constant / *count;
}

}  // namespace

std::vector<SensorReading> ReadSensors(const BoardProfile& profile, const Sample& hwm, const Sample& ec)
{
    std::vector<SensorReading> readings;
    for (const velmsim::TemperatureSensor& t : profile.temperatures)
        readings.push_back({WideOf(t.label), SensorKind::kTemperature, t.at, Celsius(t, hwm, ec)});
    for (const velmsim::Fan& fan : profile.fans) {
        if (fan.speeds.empty()) continue;
        readings.push_back({WideOf(fan.label), SensorKind::kFan, fan.speeds[0].at, Rpm(fan.speeds[0], hwm, ec)});
    }
    for (const velmsim::Voltage& v : profile.voltages) {
        const auto raw = Byte(v.at, hwm, ec);
        readings.push_back({WideOf(v.label), SensorKind::kVoltage, v.at,
                            raw ? std::optional<double>(*raw * v.stepVolts * v.divider) : std::nullopt});
    }
    return readings;
}

std::map<uint32_t, std::wstring> RegisterLabels(const BoardProfile& profile, LivingSpace space)
{
    std::map<uint32_t, std::wstring> labels;
    auto name = [&](const std::vector<LivingRegister>& registers, const std::wstring& what) {
        for (size_t i = 0; i < registers.size(); ++i)
            if (registers[i].space == space)
                labels[registers[i].index] =
                    what + (registers.size() > 1 ? (i == 0 ? L" (1st byte)" : L" (2nd byte)") : L"");
    };
    for (const velmsim::TemperatureSensor& t : profile.temperatures) name(RegistersOf(t), WideOf(t.label));
    for (const velmsim::Fan& fan : profile.fans) {
        name({fan.duty}, WideOf(fan.label) + L" duty");
        for (const velmsim::SpeedRegister& s : fan.speeds)
            name(RegistersOf(s),
                 WideOf(fan.label) +
                     (s.encoding == velmsim::SpeedEncoding::Tachometer ? L" tachometer count" : L" speed"));
    }
    for (const velmsim::Voltage& v : profile.voltages) name({v.at}, WideOf(v.label));
    return labels;
}
