// A recording of velmctl monitor (--record), replayed on the board clock:
// every recorded register holds the value of the latest sample at or before
// the board time (before the first sample, the first one's); registers the
// recording does not hold behave as usual.  The format is velmctl's,
// version 1: JSON lines, one sample each,
//   {"recording":1,"time":500,"device":"hwm","selectors":{"BANK":0},"first":32,"values":[38,45,null]}
// where null leaves the register at its previous recorded value.
// The reader needs no Windows header; reading the file is replay_file.cpp's.
#pragma once

#include "board/spaces.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmsim {

// What a recording may hold: JSON nested no deeper than this (a sample
// needs 2), numbers below 2^53 (beyond it a double skips whole numbers),
// files no larger than this.
constexpr unsigned kMaxRecordingDepth = 32;
constexpr double kMaxRecordingNumber = 9007199254740992.0;  // 2^53
constexpr uint64_t kMaxRecordingBytes = 64ull << 20;

// A register as the control interface names it (VelmSim_Peek's space, a, b).
struct RegisterKey {
    SpaceId space;
    uint32_t a;
    uint32_t b;
    auto operator<=>(const RegisterKey&) const = default;
};

class Replay {
public:
    // Nothing replayed.
    Replay() = default;
    // Parses the text of a recording; throws ReplayError when it cannot be read.
    static Replay Parse(std::string_view text);

    bool empty() const { return keys_.empty(); }
    size_t Registers() const { return keys_.size(); }
    bool Holds(const RegisterKey& key) const { return Track(key).has_value(); }

    // Calls set(key, value) for the recorded registers whose value at board
    // time ms differs from the one last given: every one the first time,
    // after Restart() and when board time went back; otherwise only what
    // the samples since change, so a large recording costs a call little.
    template <class Set>
    void Apply(uint64_t ms, Set set);
    // The registers were given other values (a reset, a board taken in from
    // the state file): the next apply gives every one its value again.
    void Restart() { applied_ = false; }
    // Calls set(key, value) again for the recorded registers of one file (a
    // bank, a device) that something else overwrote since.
    template <class Set>
    void Reapply(SpaceId space, uint32_t a, Set set) const;
    // The value the register is held at, when the recording holds it and
    // has been applied.
    std::optional<uint8_t> Current(const RegisterKey& key) const;

private:
    struct Event {
        uint64_t ms;
        uint32_t track;
        uint8_t value;
    };
    std::optional<size_t> Track(const RegisterKey& key) const;

    std::vector<RegisterKey> keys_;  // sorted; a register's track is its place
    std::vector<uint8_t> first_;     // by track: its first sample's value
    std::vector<uint8_t> current_;   // by track: the value last given
    std::vector<Event> events_;      // by time, then by place in the file
    size_t next_ = 0;                // events_ before next_ are applied
    uint64_t appliedMs_ = 0;
    bool applied_ = false;
};

template <class Set>
void Replay::Apply(uint64_t ms, Set set)
{
    const bool whole = !applied_ || ms < appliedMs_;
    if (whole) {
        current_ = first_;
        next_ = 0;
    }
    for (; next_ < events_.size() && events_[next_].ms <= ms; ++next_) {
        const Event& e = events_[next_];
        if (current_[e.track] == e.value) continue;
        current_[e.track] = e.value;
        if (!whole) set(keys_[e.track], e.value);
    }
    if (whole)
        for (size_t t = 0; t < keys_.size(); ++t) set(keys_[t], current_[t]);
    applied_ = true;
    appliedMs_ = ms;
}

template <class Set>
void Replay::Reapply(SpaceId space, uint32_t a, Set set) const
{
    if (!applied_) return;
    auto t = std::lower_bound(keys_.begin(), keys_.end(), RegisterKey{space, a, 0});
    for (; t != keys_.end() && t->space == space && t->a == a; ++t) set(*t, current_[size_t(t - keys_.begin())]);
}

struct ReplayError {
    std::wstring message;
};

// The recording VELMSIM_REPLAY names (nothing replayed when it is not set)
// and what went wrong with it, as one line: then nothing is replayed.
struct ReplayLoad {
    Replay replay;
    std::wstring problem;
};
ReplayLoad LoadReplayFromEnvironment();

}  // namespace velmsim
