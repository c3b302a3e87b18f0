// A profile through the living board, the state writer and the state
// reader: whatever board a profile the reader takes comes to, after any
// writes of its registers and steps of its clock, is saved without a
// problem and read back as exactly that board.
//   input: a profile's text, a NUL, then the writes and steps
#include "fuzz/fuzz_check.h"
#include "sim/board/living_board.h"
#include "sim/board/sensor_values.h"
#include "sim/board/state_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string_view>

namespace {

using namespace velmsim;

constexpr unsigned kMaxSteps = 32;
constexpr uint32_t kMaxStepMs = 5000;

bool SameBoard(const BoardState& x, const BoardState& y)
{
    return x.seed == y.seed && x.ticks == y.ticks && x.fanRpm == y.fanRpm && x.celsius == y.celsius && x.held == y.held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = std::min(input.find('\0'), size);
    ProfileLoad load = ParseBoardProfile(input.substr(0, end), "fuzz");
    if (!load.profile) return 0;
    const auto profile = std::make_shared<const BoardProfile>(std::move(*load.profile));
    FuzzedDataProvider steps(data + std::min(end + 1, size), size - std::min(end + 1, size));

    Board board(profile);
    board.Reset(steps.ConsumeIntegral<uint32_t>());
    uint8_t banks[2][256] = {};
    for (const Fan& fan : profile->fans)
        for (const RegisterWrite& w : InitialWrites(fan)) banks[unsigned(w.at.space)][w.at.index] = w.value;
    board.Publish(banks[0], banks[1]);
    uint64_t nowMs = 0;
    for (unsigned i = 0; i < kMaxSteps && steps.remaining_bytes() > 0; ++i) {
        if (steps.ConsumeBool()) {
            const auto bank = Bank0(steps.ConsumeIntegralInRange<unsigned>(0, 1));
            const uint8_t index = steps.ConsumeIntegral<uint8_t>();
            banks[unsigned(bank)][index] = steps.ConsumeIntegral<uint8_t>();
            board.Hold(bank, index);
        }
        nowMs += steps.ConsumeIntegralInRange<uint32_t>(0, kMaxStepMs);
        board.AdvanceTo(nowMs, banks[0], banks[1]);
        board.Publish(banks[0], banks[1]);
    }

    BoardFile file;
    file.profile = {profile->name, board.ProfileHash(), profile->fans.size(), profile->temperatures.size()};
    file.clockMs = nowMs;
    file.board = board.State();
    const StateText written = WriteStateText(file);
    FuzzCheck(written.problem.empty(), "the board a profile allows is saved");
    const StateRead read = ReadStateText(written.text, file.profile);
    FuzzCheck(read.problem.empty() && SameBoard(read.file.board, board.State()), "the saved board reads back whole");
    Board restored(profile);
    restored.Restore(read.file.board);
    FuzzCheck(SameBoard(restored.State(), board.State()), "a board restored from its save is the board");
    return 0;
}
