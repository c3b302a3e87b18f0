/*
 * Chooses the board profile and uses it to read and name registers. LoadBoardMap takes the file
 * given by --profile, or else the simulated board's own profile, and returns an empty optional
 * with a message and a status when neither can be used. ReadRegisterGroups reads its groups up
 * front and returns a function that answers from those samples, so later lookups cause no further
 * reads. RegisterLabels turns the profile's entries into texts keyed by register index.
 */
#include "board_map.h"

#include "simulation.h"

#include <windows.h>

#include <filesystem>
#include <ostream>

using velmsim::BoardProfile;
using velmsim::LivingRegister;
using velmsim::LivingSpace;

velmsim::ProfileLoad LoadProfileFile(const std::wstring& path)
{
    return velmsim::LoadBoardProfileFile(std::filesystem::path(path), Utf8Of(path));
}

std::optional<BoardMap> LoadBoardMap(Session& session, int& status)
{
    // Set ahead for the failures below; only the missing --profile changes it. After a success it
    // still holds this value, so it means something only when nothing is returned.
    status = kExitSetup;
    if (session.options.profile) {
        velmsim::ProfileLoad load = LoadProfileFile(*session.options.profile);
        if (!load.profile) {
            session.err << L"velmctl: --profile: " << WideOf(load.problem) << L'\n';
            return std::nullopt;
        }
        // A file wins over the simulated board's own profile even with --simulate, and the map is
        // then still marked simulated.
        return BoardMap{std::move(*load.profile), session.options.simulate};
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

velmsim::RegisterBytes ReadRegisterGroups(Session& session, std::vector<velmsim::RegisterGroup> groups)
{
    struct Read {
        velmsim::RegisterGroup group;
        Sample sample;
    };
    std::vector<Read> reads;
    // Shared by the reads of all groups, not reset for each.
    bool burstFailureSaid = false;
    for (velmsim::RegisterGroup& group : groups) {
        // Built before the group is moved away below. The burst runs from the first index to the
        // last, so indices must be ascending and not empty.
        const SpaceRequest request{FindSpace(group.space == LivingSpace::Hwm ? L"hwm" : L"ec"),
                                   {group.bank},
                                   group.indices.front(),
                                   group.indices.back()};
        reads.push_back({std::move(group), ReadSpace(session, request, burstFailureSaid)});
    }
    return [reads = std::move(reads)](const LivingRegister& at) -> std::optional<uint8_t> {
        // The sample starts at the group's first index: register 0x25 of a group starting at 0x20
        // is element 5.
        for (const Read& read : reads)
            if (read.group.space == at.space && at.index >= read.group.indices.front() &&
                at.index <= read.group.indices.back())
                return read.sample[at.index - read.group.indices.front()];
        return std::nullopt;
    };
}

std::map<uint32_t, std::wstring> RegisterLabels(const BoardProfile& profile, LivingSpace space)
{
    std::map<uint32_t, std::wstring> labels;
    // A value of two registers gets a byte suffix on each, a single one none. A register named
    // twice keeps the later label.
    auto name = [&](const std::vector<LivingRegister>& registers, const std::wstring& what) {
        for (size_t i = 0; i < registers.size(); ++i)
            if (registers[i].space == space)
                labels[registers[i].index] =
                    what + (registers.size() > 1 ? (i == 0 ? L" (1st byte)" : L" (2nd byte)") : L"");
    };
    for (const velmsim::TemperatureSensor& t : profile.temperatures) {
        std::vector<LivingRegister> registers = RegistersOf(t);
        if (t.fraction) {
            // The fraction is the last of the sensor's registers. Taking it off first keeps a
            // one-byte temperature from being labelled as a 1st byte.
            registers.pop_back();
            name({*t.fraction}, WideOf(t.label) + L" fraction");
        }
        name(registers, WideOf(t.label));
    }
    for (const velmsim::Fan& fan : profile.fans) {
        std::vector<LivingRegister> registers = RegistersOf(fan);
        if (fan.mode) {
            // The mode register comes last too and gets its own label, leaving only the duty's
            // registers.
            registers.pop_back();
            name({fan.mode->at}, WideOf(fan.label) + L" mode");
        }
        name(registers, WideOf(fan.label) + L" duty");
        for (const velmsim::SpeedRegister& s : fan.speeds)
            name(RegistersOf(s),
                 WideOf(fan.label) + (velmsim::IsTachometer(s.encoding) ? L" tachometer count" : L" speed"));
    }
    for (const velmsim::Voltage& v : profile.voltages) name(RegistersOf(v), WideOf(v.label));
    return labels;
}
