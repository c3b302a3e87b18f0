// sensors: every labelled sensor of a board profile with its value in its
// unit, in the manner of lm-sensors' sensors command.
#include "board_map.h"
#include "commands.h"
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

struct Unit {
    const wchar_t* text;  // after the value
    const wchar_t* json;  // ASCII, whatever the output's code page
    const wchar_t* kind;
};

Unit UnitOf(SensorKind kind)
{
    switch (kind) {
    case SensorKind::kTemperature:
        return {L"\u00b0C", L"celsius", L"temperature"};
    case SensorKind::kFan:
        return {L"RPM", L"rpm", L"fan"};
    case SensorKind::kVoltage:
        return {L"V", L"volts", L"voltage"};
    }
    return {};
}

// +48.0 °C, 2000 RPM, +1.200 V; N/A when unreadable.
std::wstring ValueText(const SensorReading& reading)
{
    if (!reading.value) return L"N/A";
    wchar_t text[48];
    switch (reading.kind) {
    case SensorKind::kTemperature:
        std::swprintf(text, 48, L"%+.1f", *reading.value);
        break;
    case SensorKind::kFan:
        std::swprintf(text, 48, L"%.0f", std::round(*reading.value));
        break;
    case SensorKind::kVoltage:
        std::swprintf(text, 48, L"%+.3f", *reading.value);
        break;
    }
    return std::wstring(text) + L" " + UnitOf(reading.kind).text;
}

std::wstring JsonNumber(double value, int decimals)
{
    wchar_t text[48];
    std::swprintf(text, 48, L"%.*f", decimals, value);
    return text;
}

void PrintText(Session& session, const BoardMap& map, const std::vector<SensorReading>& readings)
{
    std::wostream& out = session.out;
    out << WideOf(map.profile.name) << L'\n' << L"Adapter: " << (map.simulated ? L"simulated board" : L"VELMHW (WMI)")
        << L", " << WideOf(map.profile.maker) << L" " << WideOf(map.profile.product) << L"\n";
    size_t width = 0;
    for (const SensorReading& r : readings) width = std::max(width, r.label.size());
    for (const SensorReading& r : readings) out << Padded(r.label, width + 2) << ValueText(r) << L'\n';
}

void PrintJson(Session& session, const BoardMap& map, const std::vector<SensorReading>& readings)
{
    std::wostream& out = session.out;
    out << L"{\"board\":" << JsonString(WideOf(map.profile.name)) << L",\"simulated\":" << JsonBool(map.simulated)
        << L",\"sensors\":[";
    for (size_t i = 0; i < readings.size(); ++i) {
        const SensorReading& r = readings[i];
        const Unit unit = UnitOf(r.kind);
        out << (i ? L"," : L"") << L"{\"label\":" << JsonString(r.label) << L",\"kind\":" << JsonString(unit.kind)
            << L",\"space\":" << JsonString(WideOf(NameOf(r.at.space))) << L",\"register\":" << unsigned(r.at.index)
            << L",\"value\":"
            << (r.value ? JsonNumber(*r.value, r.kind == SensorKind::kVoltage ? 3
                                               : r.kind == SensorKind::kFan   ? 0
                                                                              : 1)
                        : L"null")
            << L",\"unit\":" << JsonString(unit.json) << L"}";
    }
    out << L"]}\n";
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
    bool burstFailureSaid = false;
    const Sample hwm = ReadSpace(session, {FindSpace(L"hwm"), {0}, 0, 0xFF}, burstFailureSaid);
    const Sample ec = ReadSpace(session, {FindSpace(L"ec"), {0}, 0, 0xFF}, burstFailureSaid);
    const std::vector<SensorReading> readings = ReadSensors(map->profile, hwm, ec);
    if (session.options.json)
        PrintJson(session, *map, readings);
    else
        PrintText(session, *map, readings);
    const bool unreadable =
        std::any_of(readings.begin(), readings.end(), [](const SensorReading& r) { return !r.value; });
    return unreadable ? kExitCallFailed : kExitOk;
}
