// profile draft: a board profile skeleton from the current board, for the
// user to label; profile check FILE: whether a profile can be used.
#include "board_map.h"
#include "commands.h"
#include "system_board.h"

#include <ostream>

namespace {

// The banks and devices a draft keeps as fixed contents: those report reads.
constexpr struct {
    const wchar_t* space;
    // A count from 0 up: hwm goes through selectors 0 to 15, ec has just 0.
    unsigned selectors;
} kDraftSpaces[] = {{L"hwm", 16}, {L"ec", 1}, {L"sio", 0x20}};

// An unreadable register stays in the block as an empty entry. Leaving it out would shift the
// values after it, as a value's address is first plus its position.
velmsim::FixedBlock BlockOf(const SpaceRequest& request, const Sample& sample)
{
    velmsim::FixedBlock block;
    block.space = Utf8Of(request.space->name);
    block.selectors = request.selectors;
    block.first = request.first;
    for (const std::optional<uint8_t>& value : sample) block.values.push_back(value);
    return block;
}

int RunDraft(Session& session)
{
    if (const int status = session.Connect(false); status != kExitOk) return status;
    velmsim::BoardProfile draft;
    draft.name = "draft";
    // Simulated registers belong to the profile behind the simulation, so the draft takes its
    // identity from there and not from the computer it runs on. Without an identity from the
    // computer, the draft goes on with those three fields unset.
    if (session.options.simulate) {
        int status = kExitOk;
        const std::optional<BoardMap> map = LoadBoardMap(session, status);
        if (!map) return status;
        draft.maker = map->profile.maker;
        draft.product = map->profile.product;
        draft.bios = map->profile.bios;
    } else if (const std::optional<BoardIdentity> identity = SystemBoardIdentity()) {
        draft.maker = Utf8Of(identity->maker);
        draft.product = Utf8Of(identity->product);
        draft.bios = Utf8Of(identity->bios);
    }
    // Declared outside both loops, so that the 49 reads of a draft share it.
    bool burstFailureSaid = false;
    for (const auto& row : kDraftSpaces)
        for (uint32_t selector = 0; selector < row.selectors; ++selector) {
            const SpaceRequest request{FindSpace(row.space), {selector}, 0, 0xFF};
            draft.registers.push_back(BlockOf(request, ReadSpace(session, request, burstFailureSaid)));
        }
    // Printed only after the last read, so an early return leaves no partial profile in the
    // output.
    session.out << WideOf(velmsim::BoardProfileJson(draft));
    return kExitOk;
}

// Makes no connection, so a profile can be checked on its own.
int RunCheck(Session& session, const std::wstring& path)
{
    const velmsim::ProfileLoad load = LoadProfileFile(path);
    if (!load.profile) {
        session.err << L"velmctl: " << WideOf(load.problem) << L'\n';
        return kExitCallFailed;
    }
    const velmsim::BoardProfile& p = *load.profile;
    session.out << path << L": board profile \"" << WideOf(p.name) << L"\" (" << WideOf(p.maker) << L" "
                << WideOf(p.product) << L"): " << p.temperatures.size() << L" temperatures, " << p.fans.size()
                << L" fans, " << p.voltages.size() << L" voltages, " << p.registers.size()
                << L" blocks of fixed registers\n";
    return kExitOk;
}

}  // namespace

int RunProfile(Session& session, Args args)
{
    // The count is tested before args[0] is looked at, so an empty args falls through to the usage
    // message, as does a surplus word.
    if (args.size() == 1 && args[0] == L"draft") return RunDraft(session);
    if (args.size() == 2 && args[0] == L"check") return RunCheck(session, args[1]);
    throw UsageError{L"usage: velmctl profile draft | velmctl profile check FILE"};
}
