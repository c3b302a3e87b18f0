// The recording reader: any text is read or refused with a reason (no
// crash, no stack overflow at any depth); and replay, step by step,
// leaves every register where replaying straight to that time does,
// giving a register a value on a step forward only when that changes it.
#include "board/replay.h"

#include <cstdlib>
#include <map>

namespace {

using namespace velmsim;
using Registers = std::map<RegisterKey, uint8_t>;

void Require(bool holds)
{
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Replay replay;
    try {
        replay = Replay::Parse(std::string_view(reinterpret_cast<const char*>(bytes), size));
    } catch (const ReplayError& error) {
        Require(!error.message.empty());
        return 0;
    }
    Require(!replay.empty() && size > 0);
    const Replay unapplied = replay;
    // Board times forward, from the input's last byte, then one back.
    const uint64_t steps[] = {0, uint64_t(bytes[size - 1]) * 10, 1000, 1000, 5000, 250, 1ull << 53};
    Registers stepped;
    uint64_t previous = 0;
    bool first = true;
    for (uint64_t ms : steps) {
        const bool forward = !first && ms >= previous;
        replay.Apply(ms, [&](const RegisterKey& key, uint8_t value) {
            auto at = stepped.find(key);
            Require(!forward || (at != stepped.end() && at->second != value));
            stepped[key] = value;
        });
        Replay straight = unapplied;
        Registers direct;
        straight.Apply(ms, [&](const RegisterKey& key, uint8_t value) { direct[key] = value; });
        Require(direct.size() == replay.Registers() && direct == stepped);
        for (const auto& [key, value] : direct) Require(replay.Holds(key) && replay.Current(key) == value);
        previous = ms;
        first = false;
    }
    return 0;
}
