// The state file's reader and writer: any text is read or refused with a
// reason, never taken in part; a board read is written and read back the
// same; and a board made up from the input is either refused by the
// writer or read back exactly as it was written.
#include "board/state_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

using namespace velmsim;

// The default board's rows, under a name and hash of its own.
const StateBoard kProfile{"default", 0x5EEDB0A4D, 2, 5};

bool Same(const BoardFile& x, const BoardFile& y)
{
    return x.profile == y.profile && x.generation == y.generation && x.clockMs == y.clockMs &&
           x.savedAtMs == y.savedAtMs && x.board.seed == y.board.seed && x.board.ticks == y.board.ticks &&
           x.board.fanRpm == y.board.fanRpm && x.board.celsius == y.board.celsius && x.board.held == y.board.held &&
           x.registers == y.registers;
}

void Require(bool holds)
{
    if (!holds) std::abort();
}

// Written, then read back: the same board, and the same text again.
void RoundTrip(const BoardFile& file, bool mustWrite)
{
    const StateText written = WriteStateText(file);
    Require(!mustWrite || written.problem.empty());
    if (!written.problem.empty()) return;
    const StateRead read = ReadStateText(written.text, kProfile);
    Require(read.problem.empty() && Same(read.file, file));
    Require(WriteStateText(read.file).text == written.text);
}

BoardFile MadeUp(FuzzedDataProvider& data)
{
    BoardFile file;
    file.profile = kProfile;
    auto number = [&] {
        return data.ConsumeBool() ? data.ConsumeIntegral<uint64_t>()
                                  : data.ConsumeIntegralInRange<uint64_t>(0, 1u << 20);
    };
    file.generation = number();
    file.clockMs = number();
    file.savedAtMs = number();
    file.board.seed = data.ConsumeIntegral<uint32_t>();
    file.board.ticks = data.ConsumeBool() ? file.clockMs / kBoardTickMs : number();
    for (size_t i = 0; i < kProfile.fans; ++i)
        file.board.fanRpm.push_back(data.ConsumeFloatingPointInRange<double>(0, 70000));
    for (size_t i = 0; i < kProfile.temperatures; ++i)
        file.board.celsius.push_back(data.ConsumeFloatingPointInRange<double>(-300, 1100));
    while (data.remaining_bytes() > 0 && data.ConsumeBool()) {
        if (data.ConsumeBool())
            file.board.held.insert(
                HeldKey(Bank0(data.ConsumeIntegralInRange<int>(0, 1)), data.ConsumeIntegral<uint8_t>()));
        else
            file.registers.push_back({SpaceId(data.ConsumeIntegralInRange<int>(0, int(SpaceId::Ec))),
                                      data.ConsumeIntegral<uint32_t>() >> data.ConsumeIntegralInRange<int>(0, 31),
                                      data.ConsumeIntegralInRange<uint32_t>(0, 0x1000),
                                      data.ConsumeIntegral<uint64_t>() >> data.ConsumeIntegralInRange<int>(0, 63)});
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const StateRead read = ReadStateText(text, kProfile);
    if (read.problem.empty()) {
        RoundTrip(read.file, true);
    }
    FuzzedDataProvider data(bytes, size);
    RoundTrip(MadeUp(data), false);
    return 0;
}
