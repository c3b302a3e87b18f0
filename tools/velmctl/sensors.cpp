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

// +48.0°C, 2000 RPM, +1.200 V, as lm-sensors writes them.
std::wstring Quantity(SensorKind kind, double value)
{
    wchar_t text[48];
    switch (kind) {
    case SensorKind::Temperature:
        std::swprintf(text, 48, L"%+.1f\u00b0C", value);
        break;
    case SensorKind::Fan:
        // Rounds halves away from zero before formatting, since %.0f may round an exact half to
        // the even number: 1000.5 becomes 1001 RPM, not 1000.
        std::swprintf(text, 48, L"%.0f RPM", std::round(value));
        break;
    case SensorKind::Voltage:
        std::swprintf(text, 48, L"%+.3f V", value);
        break;
    }
    return text;
}

// "  (high = +80.0°C, crit = +100.0°C)  ALARM": the limits lm-sensors shows
// beside a value (a temperature's min and max are its low and high).
std::wstring LimitsText(const SensorValue& reading)
{
    const bool temperature = reading.kind == SensorKind::Temperature;
    // The order here is the order of printing. Only a temperature changes the names of its first
    // two limits; crit is the same for every kind.
    const std::pair<const wchar_t*, std::optional<double>> limits[] = {{temperature ? L"low" : L"min",
                                                                        reading.limits.min},
                                                                       {temperature ? L"high" : L"max",
                                                                        reading.limits.max},
                                                                       {L"crit", reading.limits.crit}};
    std::wstring text;
    // An empty text marks the first limit present, which opens the bracket, whichever it is: with
    // crit alone the result is "  (crit = +100.0°C)". With no limits there are no brackets.
    for (const auto& [name, limit] : limits)
        if (limit)
            text += (text.empty() ? L"  (" : L", ") + std::wstring(name) + L" = " + Quantity(reading.kind, *limit);
    if (!text.empty()) text += L")";
    // Added outside the brackets, so an alarm shows even for a sensor without limits.
    if (reading.alarm) text += L"  ALARM";
    return text;
}

// N/A when unreadable.
std::wstring ValueText(const SensorValue& reading)
{
    // Limits and alarm follow N/A as well, since they do not depend on the value being readable.
    return (reading.value ? Quantity(reading.kind, *reading.value) : L"N/A") + LimitsText(reading);
}

// A temperature's to its resolution (48.0, 52.125), the others to their units' decimals.
std::wstring JsonNumber(SensorKind kind, double value)
{
    wchar_t text[48];
    std::swprintf(text, 48, L"%.*f", kind == SensorKind::Voltage ? 3 : kind == SensorKind::Fan ? 0 : 3, value);
    std::wstring number = text;
    // Drops trailing zeros but keeps one decimal: 48.000 shortens to 48.00 and then 48.0, where
    // the loop stops, while 52.125 stays whole.
    if (kind == SensorKind::Temperature)
        while (number.ends_with(L"0") && !number.ends_with(L".0")) number.pop_back();
    return number;
}

// Limits that are not set are left out, so a sensor with none gets {}. The keys stay min and max
// for temperatures too, unlike the low and high of the text form.
std::wstring JsonLimits(const SensorValue& r)
{
    std::wstring text;
    for (const auto& [key, limit] :
         {std::pair(L"min", r.limits.min), std::pair(L"max", r.limits.max), std::pair(L"crit", r.limits.crit)})
        if (limit) text += (text.empty() ? L"" : L",") + JsonString(key) + L":" + JsonNumber(r.kind, *limit);
    return L"{" + text + L"}";
}

void PrintText(Session& session, const BoardMap& map, const std::vector<SensorValue>& readings)
{
    std::wostream& out = session.out;
    out << WideOf(map.profile.name) << L'\n' << L"Adapter: " << (map.simulated ? L"simulated board" : L"VELMHW (WMI)")
        << L", " << WideOf(map.profile.maker) << L" " << WideOf(map.profile.product) << L"\n";
    // A first pass finds the longest label with its colon, so that the values line up. If the
    // longest label has 8 characters, width is 9 and the label column takes 11, leaving two
    // blanks.
    size_t width = 0;
    for (const SensorValue& r : readings) width = std::max(width, WideOf(r.label).size() + 1);
    for (const SensorValue& r : readings) out << Padded(WideOf(r.label) + L":", width + 2) << ValueText(r) << L'\n';
}

void PrintJson(Session& session, const BoardMap& map, const std::vector<SensorValue>& readings)
{
    std::wostream& out = session.out;
    // The JSON is put together by hand, so each text must go through JsonString to be quoted.
    out << L"{\"board\":" << JsonString(WideOf(map.profile.name)) << L",\"simulated\":" << JsonBool(map.simulated)
        << L",\"sensors\":[";
    // The comma goes before every sensor but the first. An unreadable one keeps its entry with the
    // value null, and the register index is cast to unsigned so that it prints as a number even if
    // its type is a character type.
    for (size_t i = 0; i < readings.size(); ++i) {
        const SensorValue& r = readings[i];
        out << (i ? L"," : L"") << L"{\"label\":" << JsonString(WideOf(r.label)) << L",\"kind\":"
            << JsonString(WideOf(velmsim::KindName(r.kind))) << L",\"space\":" << JsonString(WideOf(NameOf(r.at.space)))
            << L",\"register\":" << unsigned(r.at.index) << L",\"value\":"
            << (r.value ? JsonNumber(r.kind, *r.value) : L"null") << L",\"unit\":"
            << JsonString(WideOf(velmsim::UnitName(r.kind))) << L",\"limits\":" << JsonLimits(r) << L",\"alarm\":"
            << JsonBool(r.alarm) << L"}";
    }
    out << L"]}\n";
}

}  // namespace

int RunSensors(Session& session, Args args)
{
    if (!args.empty()) throw UsageError{L"sensors takes no arguments"};
    // Checked before connecting: without a profile, a real board's registers have no labels or
    // units to print.
    if (!session.options.simulate && !session.options.profile)
        throw UsageError{L"sensors on a real board needs --profile FILE, a map of its registers"};
    if (const int status = session.Connect(false); status != kExitOk) return status;
    // LoadBoardMap reports its failure through status, which becomes the exit code when there is
    // no map.
    int status = kExitOk;
    const std::optional<BoardMap> map = LoadBoardMap(session, status);
    if (!map) return status;
    // The profile names the registers, these are read in groups, and the values are then worked
    // out from what was read. All reading ends before the first output.
    const std::vector<SensorValue> readings =
        velmsim::ReadSensorValues(map->profile, ReadRegisterGroups(session, velmsim::SensorRegisters(map->profile)));
    if (session.options.json)
        PrintJson(session, *map, readings);
    else
        PrintText(session, *map, readings);
    // One unreadable sensor is enough for kExitCallFailed, though every sensor has been printed by
    // then.
    const bool unreadable =
        std::any_of(readings.begin(), readings.end(), [](const SensorValue& r) { return !r.value; });
    return unreadable ? kExitCallFailed : kExitOk;
}
