// sensors: every labelled sensor of a board profile with its value in its
// unit, in the manner of lm-sensors' sensors command.
#include "board/sensor_values.h"
#include "board_map.h"
#include "commands.h"
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

using velmsim::SensorKind;
using velmsim::SensorValue;

struct Unit {
    const wchar_t* text;  // after the value
    const wchar_t* json;  // ASCII, whatever the output's code page
    const wchar_t* kind;
};

Unit UnitOf(SensorKind kind)
{
    switch (kind) {
    case SensorKind::Temperature:
        return {L"\u00b0C", L"celsius", L"temperature"};
    case SensorKind::Fan:
        return {L"RPM", L"rpm", L"fan"};
    case SensorKind::Voltage:
        return {L"V", L"volts", L"voltage"};
    }
    return {};
}

// +48.0 °C, 2000 RPM, +1.200 V; N/A when unreadable.
std::wstring ValueText(const SensorValue& reading)
{
    if (!reading.value) return L"N/A";
    wchar_t text[48];
    switch (reading.kind) {
    case SensorKind::Temperature:
        std::swprintf(text, 48, L"%+.1f", *reading.value);
        break;
    case SensorKind::Fan:
        std::swprintf(text, 48, L"%.0f", std::round(*reading.value));
        break;
    case SensorKind::Voltage:
        std::swprintf(text, 48, L"%+.3f", *reading.value);
        break;
    }
    return std::wstring(text) + L" " + UnitOf(reading.kind).text;
}

// The value as the text shows it: rounded to its unit's decimals.
double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

void PrintText(Session& session, const BoardMap& map, const std::vector<SensorValue>& readings)
{
    std::wostream& out = session.out;
    out << WideOf(map.profile.name) << L'\n' << L"Adapter: " << (map.simulated ? L"simulated board" : L"VELMHW (WMI)")
        << L", " << WideOf(map.profile.maker) << L" " << WideOf(map.profile.product) << L"\n";
    size_t width = 0;
    for (const SensorValue& r : readings) width = std::max(width, WideOf(r.label).size());
    for (const SensorValue& r : readings) out << Padded(WideOf(r.label), width + 2) << ValueText(r) << L'\n';
}

void PrintJson(Session& session, const BoardMap& map, const std::vector<SensorValue>& readings)
{
    Json sensors = Json::array();
    for (const SensorValue& r : readings) {
        const Unit unit = UnitOf(r.kind);
        const int decimals = r.kind == SensorKind::Voltage ? 3 : r.kind == SensorKind::Fan ? 0 : 1;
        sensors.push_back({{"label", r.label},
                           {"kind", JsonText(unit.kind)},
                           {"space", NameOf(r.at.space)},
                           {"register", r.at.index},
                           {"value", !r.value   ? Json(nullptr)
                                     : decimals ? Json(Rounded(*r.value, decimals))
                                                : Json(std::llround(*r.value))},
                           {"unit", JsonText(unit.json)}});
    }
    session.out << JsonLine({{"board", map.profile.name}, {"simulated", map.simulated}, {"sensors", sensors}});
}

// One burst per space and bank, over the registers the sensors need.
velmsim::RegisterBytes ReadSensorRegisters(Session& session, const velmsim::BoardProfile& profile)
{
    struct Read {
        velmsim::RegisterGroup group;
        Sample sample;
    };
    std::vector<Read> reads;
    bool burstFailureSaid = false;
    for (velmsim::RegisterGroup& group : velmsim::SensorRegisters(profile)) {
        const SpaceRequest request{FindSpace(group.space == velmsim::LivingSpace::Hwm ? L"hwm" : L"ec"),
                                   {group.bank},
                                   group.indices.front(),
                                   group.indices.back()};
        reads.push_back({std::move(group), ReadSpace(session, request, burstFailureSaid)});
    }
    return [reads = std::move(reads)](const velmsim::LivingRegister& at) -> std::optional<uint8_t> {
        for (const Read& read : reads)
            if (read.group.space == at.space && at.index >= read.group.indices.front() &&
                at.index <= read.group.indices.back())
                return read.sample[at.index - read.group.indices.front()];
        return std::nullopt;
    };
}

}  // namespace

int RunSensors(Session& session, Args args)
{
    if (!args.empty()) throw UsageError{L"sensors takes no arguments"};
    if (!session.options.simulate && !session.options.profile)
        throw UsageError{L"sensors on a real board needs --profile FILE, a map of its registers"};
    if (const int status = session.Connect(false); status != kExitOk) return status;
    int status = kExitOk;
    const std::optional<BoardMap> map = LoadBoardMap(session, status);
    if (!map) return status;
    const std::vector<SensorValue> readings =
        velmsim::ReadSensorValues(map->profile, ReadSensorRegisters(session, map->profile));
    if (session.options.json)
        PrintJson(session, *map, readings);
    else
        PrintText(session, *map, readings);
    const bool unreadable =
        std::any_of(readings.begin(), readings.end(), [](const SensorValue& r) { return !r.value; });
    return unreadable ? kExitCallFailed : kExitOk;
}
