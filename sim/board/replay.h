// A recording of velmctl monitor (--record), replayed on the board clock:
// every recorded register holds the value of the latest sample at or before
// the board time (before the first sample, the first one's); registers the
// recording does not hold behave as usual.  The format is velmctl's,
// version 1: JSON lines, one sample each,
//   {"recording":1,"time":500,"device":"hwm","selectors":{"BANK":0},"first":32,"values":[38,45,null]}
// where null leaves the register at its previous recorded value.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "velmsim.h"

namespace velmsim {

// A register as the control interface names it (VelmSim_Peek's space, a, b).
struct RegisterKey {
    VelmSimSpace space;
    uint32_t a;
    uint32_t b;
    auto operator<=>(const RegisterKey &) const = default;
};

class Replay {
public:
    // Nothing replayed.
    Replay() = default;
    // Parses the text of a recording; throws ReplayError when it cannot be read.
    static Replay parse(const std::string &text);

    bool empty() const { return tracks_.empty(); }
    bool holds(const RegisterKey &key) const { return tracks_.count(key) != 0; }

    // Calls set(key, value) for every recorded register, with its value at
    // board time ms.
    template <class Set>
    void apply(uint64_t ms, Set set) const {
        for (const auto &[key, track] : tracks_)
            set(key, valueAt(track, ms));
    }

private:
    using Track = std::vector<std::pair<uint64_t, uint8_t>>; // by time
    static uint8_t valueAt(const Track &track, uint64_t ms);
    std::map<RegisterKey, Track> tracks_;
};

struct ReplayError {
    std::wstring message;
};

// The recording VELMSIM_REPLAY names (nothing replayed when it is not set)
// and what went wrong with it, as one line: then nothing is replayed.
struct ReplayLoad {
    Replay replay;
    std::wstring problem;
};
ReplayLoad loadReplayFromEnvironment();

} // namespace velmsim
