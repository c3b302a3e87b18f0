// fan: each fan of the board's profile with its mode, duty and speed; a
// fan put in manual or automatic mode (handed back to the firmware), or
// given a duty, by its label.
#include "board/sensor_values.h"
#include "board_map.h"
#include "commands.h"
#include "output.h"
#include "requests.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

using velmsim::Fan;
using velmsim::RegisterWrite;

// One reading of a fan; fan points into the profile given to ReadFans, which must outlive it. rpm
// is empty both after a failed reading and for a fan with no speed register; fan->speeds tells the
// two apart.
struct FanState {
    const Fan* fan;
    std::optional<bool> automatic;
    std::optional<unsigned> duty;
    std::optional<double> rpm;
};

// Reads the registers of the whole profile first, then decodes the fans from those bytes. A call
// for one label therefore reads them all, and RunFan drops the other fans afterwards. Of several
// speed registers the first counts.
std::vector<FanState> ReadFans(Session& session, const velmsim::BoardProfile& profile)
{
    const velmsim::RegisterBytes bytes = ReadRegisterGroups(session, velmsim::FanRegisters(profile));
    std::vector<FanState> fans;
    for (const Fan& fan : profile.fans)
        fans.push_back({&fan, velmsim::IsAutomatic(fan, bytes), velmsim::RawDutyOf(fan, bytes),
                        fan.speeds.empty() ? std::nullopt : velmsim::RpmOf(fan.speeds.front(), bytes)});
    return fans;
}

std::wstring ModeText(const FanState& f)
{
    if (!velmsim::HasAutomaticMode(*f.fan)) return L"manual (no automatic mode)";
    return f.automatic ? (*f.automatic ? L"automatic" : L"manual") : L"N/A";
}

// Takes a share of 1, not a percent. std::round takes halves away from zero, where the format
// alone may round them to even: 0.125 gives 12.5 and so "13 %".
std::wstring Percent(double share)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%.0f %%", std::round(share * 100));
    return text;
}

// "CPU fan:  automatic, duty 96 (38 %), 1182 RPM"
void PrintText(Session& session, const std::vector<FanState>& fans)
{
    size_t width = 0;
    // The longest label plus its colon; two more columns part it from the mode. With "CPU fan" as
    // the longest, the mode starts after 7 + 1 + 2 = 10 columns.
    for (const FanState& f : fans) width = std::max(width, WideOf(f.fan->label).size() + 1);
    for (const FanState& f : fans) {
        session.out << Padded(WideOf(f.fan->label) + L":", width + 2) << ModeText(f) << L", duty "
                    << (f.duty ? std::to_wstring(*f.duty) + L" (" + Percent(velmsim::DutyShare(*f.fan, *f.duty)) + L")"
                               : L"N/A")
                    << L", "
                    << (f.rpm                   ? std::to_wstring(std::lround(*f.rpm)) + L" RPM"
                        : f.fan->speeds.empty() ? L"no speed register"
                                                : L"N/A")
                    << L'\n';
    }
}

// Also takes the raw duty: its optional unsigned converts to an optional double and stays empty if
// it was. Halves round away from zero, so 37.5 becomes 38.
std::wstring JsonOptional(const std::optional<double>& value)
{
    return value ? std::to_wstring(std::lround(*value)) : L"null";
}

void PrintJson(Session& session, const std::vector<FanState>& fans)
{
    session.out << L"{\"fans\":[";
    for (size_t i = 0; i < fans.size(); ++i) {
        const FanState& f = fans[i];
        // Separates a fan that has no automatic mode from one set to manual, as both report the
        // mode "manual". A null mode is one that could not be determined.
        const bool modes = velmsim::HasAutomaticMode(*f.fan);
        session.out << (i ? L"," : L"") << L"{\"label\":" << JsonString(WideOf(f.fan->label)) << L",\"automatic_mode\":"
                    << JsonBool(modes) << L",\"mode\":"
                    << (!modes        ? L"\"manual\""
                        : f.automatic ? (*f.automatic ? L"\"automatic\"" : L"\"manual\"")
                                      : L"null")
                    << L",\"duty\":" << JsonOptional(f.duty) << L",\"percent\":"
                    << JsonOptional(f.duty ? std::optional<double>(velmsim::DutyShare(*f.fan, *f.duty) * 100)
                                           : std::nullopt)
                    << L",\"rpm\":" << JsonOptional(f.rpm) << L"}";
    }
    session.out << L"]}\n";
}

// The match is exact, case included, and the first of equal labels wins. The result refers into
// the profile itself, and RunFan relies on its address.
const Fan& FanLabelled(const velmsim::BoardProfile& profile, const std::wstring& label)
{
    for (const Fan& fan : profile.fans)
        if (WideOf(fan.label) == label) return fan;
    std::wstring labels;
    for (const Fan& fan : profile.fans) labels += (labels.empty() ? L"\"" : L", \"") + WideOf(fan.label) + L"\"";
    throw UsageError{L"the board's profile has no fan labelled \"" + label + L"\" (its fans: " +
                     (labels.empty() ? L"none" : labels) + L")"};
}

// What fan LABEL manual|automatic|duty PERCENT writes.
std::vector<RegisterWrite> PlannedWrites(const Fan& fan, Args what)
{
    const std::wstring label = WideOf(fan.label);
    if (what[0] == L"automatic" && what.size() == 1) {
        if (!velmsim::HasAutomaticMode(fan))
            throw UsageError{L"fan \"" + label + L"\" has no automatic mode in the board's profile"};
        return velmsim::HandBackWrites(fan);
    }
    if (what[0] == L"manual" && what.size() == 1) {
        if (!fan.mode) throw UsageError{L"fan \"" + label + L"\" has no mode register: a duty puts it in manual mode"};
        return velmsim::ManualWrites(fan);
    }
    if (what[0] == L"duty" && what.size() == 2) {
        wchar_t* end = nullptr;
        const double percent = std::wcstod(what[1].c_str(), &end);
        // wcstod stops at the first character it cannot use, so *end rejects "50%", while ""
        // leaves nothing over and needs its own test. The negated range also turns away "nan",
        // which wcstod accepts and which fails both comparisons.
        if (what[1].empty() || *end || !(percent >= 0 && percent <= 100))
            throw UsageError{L"a duty is a percent of full speed from 0 to 100, not \"" + what[1] + L"\""};
        // The mode writes go ahead of the duty writes, and SetFan keeps that order. A percent of
        // 30 reaches ManualRawDuty as the share 0.3.
        std::vector<RegisterWrite> writes = velmsim::ManualWrites(fan);
        for (const RegisterWrite& w : velmsim::DutyWrites(fan, velmsim::ManualRawDuty(fan, percent / 100)))
            writes.push_back(w);
        return writes;
    }
    throw UsageError{L"usage: velmctl fan [LABEL [manual | automatic | duty PERCENT]]"};
}

// "ec 0x93 0xff" or "hwm 0 0x33 0x00", as write takes them.
std::vector<std::wstring> WriteArguments(const RegisterWrite& w)
{
    wchar_t index[8], value[8];
    std::swprintf(index, 8, L"0x%02x", unsigned(w.at.index));
    std::swprintf(value, 8, L"0x%02x", unsigned(w.value));
    if (w.at.space == velmsim::LivingSpace::Hwm) return {L"hwm", L"0", index, value};
    return {L"ec", index, value};
}

// Needs a label and at least one word after it, since PlannedWrites reads what[0] unchecked;
// RunFan calls this with two arguments or more. Label and words are checked before the question is
// asked.
int SetFan(Session& session, const BoardMap& map, Args args)
{
    const Fan& fan = FanLabelled(map.profile, args[0]);
    const std::vector<RegisterWrite> writes = PlannedWrites(fan, args.subspan(1));
    std::wstring plan;
    // The question lists the writes in the same words that the loop below parses and sends, for
    // example "ec 0x93 0xff;".
    for (const RegisterWrite& w : writes) {
        const std::vector<std::wstring> words = WriteArguments(w);
        for (const std::wstring& word : words) plan += (plan.empty() ? L"" : L" ") + word;
        plan += L";";
    }
    if (!session.options.yes &&
        !ConfirmedAtConsole(session, L"velmctl: fan \"" + args[0] + L"\": write " + plan + L" [y/N] ")) {
        session.err << L"velmctl: not written\n";
        return kExitNotConfirmed;
    }
    // Writes go out in the order of the plan, and the first failure ends the run: later ones are
    // not tried and earlier ones are not undone.
    for (const RegisterWrite& w : writes) {
        const std::vector<std::wstring> words = WriteArguments(w);
        const Request request = ParseRequest(words, true);
        if (!Write(session, request)) {
            session.err << CallFailed(WriteExport(session, request.device));
            return kExitCallFailed;
        }
    }
    return kExitOk;
}

}  // namespace

int RunFan(Session& session, Args args)
{
    if (!session.options.simulate && !session.options.profile)
        throw UsageError{L"fan on a real board needs --profile FILE, a map of its registers"};
    if (args.size() > 1 && !session.options.yes && !CanConfirm(session.console))
        throw UsageError{L"fan asks for confirmation at a console; with input or output redirected it needs --yes"};
    if (const int status = session.Connect(false); status != kExitOk) return status;
    int status = kExitOk;
    const std::optional<BoardMap> map = LoadBoardMap(session, status);
    if (!map) return status;
    if (args.size() > 1) return SetFan(session, *map, args);
    std::vector<FanState> fans = ReadFans(session, map->profile);
    if (!args.empty()) {
        const Fan& only = FanLabelled(map->profile, args[0]);
        // Comparing addresses works because ReadFans stored pointers into the same profile.fans
        // that FanLabelled searches.
        std::erase_if(fans, [&](const FanState& f) { return f.fan != &only; });
    }
    if (session.options.json)
        PrintJson(session, fans);
    else
        PrintText(session, fans);
    // Judges the fans just printed, so with a label given the state of the others does not affect
    // the exit code.
    const bool unreadable = std::any_of(fans.begin(), fans.end(), [](const FanState& f) {
        return !f.duty || !f.automatic || (!f.fan->speeds.empty() && !f.rpm);
    });
    return unreadable ? kExitCallFailed : kExitOk;
}
