// A recording of velmctl monitor (--record), replayed on the board clock:
// every recorded register holds the value of the latest sample at or before
// the board time (before the first sample, the first one's); registers the
// recording does not hold behave as usual.  The format is velmctl's,
// version 1: JSON lines, one sample each,
//   {"recording":1,"time":500,"board":"default","device":"hwm","selectors":{"BANK":0},"first":32,"values":[38,45,null]}
// where null leaves the register at its previous recorded value and board,
// the profile the board had (absent in older recordings), is optional.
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

// What a recording may hold: lines no longer than this (velmctl's longest,
// 4096 registers of null, is about 20 KiB), files no larger than this.
// Each line is read on its own, so a file at its limit takes about twice
// its size in memory, in time linear in its lines.
constexpr uint64_t kMaxRecordingLineBytes = 64 << 10;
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

    bool empty() const { return held_ == 0; }
    size_t Registers() const { return held_; }
    bool Holds(const RegisterKey& key) const { return Track(key).has_value(); }
    // The board profile the recording names, if it names one.
    const std::optional<std::string>& Board() const { return board_; }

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

    // The registers of a file from start on, one track each.
    struct Run {
        SpaceId space;
        uint32_t selector;  // 0 in a space without selectors
        uint64_t start;
        uint64_t end;
        uint32_t track;  // the first register's
    };
    // One line's values, for the tracks from track on.
    struct Step {
        uint64_t ms;
        uint32_t track;
        uint32_t count;
        uint64_t values;  // where its values start in values_
    };

private:
    friend class ReplayBuilder;
    static constexpr uint16_t kNoValue = 0x100;

    std::optional<size_t> Track(const RegisterKey& key) const;
    RegisterKey KeyOf(uint32_t track) const;
    template <class Set>
    void SetRun(const Run& run, Set& set) const;

    std::vector<Run> runs_;         // sorted by register, and so by track
    std::vector<bool> hasValue_;    // by track: some sample gives it a value
    std::vector<uint8_t> first_;    // by track: its first sample's value
    std::vector<uint8_t> current_;  // by track: the value last given
    std::vector<Step> steps_;       // by time, then by place in the file
    std::vector<uint16_t> values_;  // of every step, kNoValue for null
    size_t held_ = 0;
    std::optional<std::string> board_;
    size_t next_ = 0;  // steps_ before next_ are applied
    uint64_t appliedMs_ = 0;
    bool applied_ = false;
};

template <class Set>
void Replay::SetRun(const Run& run, Set& set) const
{
    for (uint64_t i = 0; i < run.end - run.start; ++i)
        if (hasValue_[run.track + i]) set(KeyOf(uint32_t(run.track + i)), current_[run.track + i]);
}

template <class Set>
void Replay::Apply(uint64_t ms, Set set)
{
    const bool whole = !applied_ || ms < appliedMs_;
    if (whole) {
        current_ = first_;
        next_ = 0;
    }
    for (; next_ < steps_.size() && steps_[next_].ms <= ms; ++next_) {
        const Step& step = steps_[next_];
        for (uint32_t i = 0; i < step.count; ++i) {
            const uint16_t value = values_[step.values + i];
            const uint32_t track = step.track + i;
            if (value == kNoValue || current_[track] == value) continue;
            current_[track] = uint8_t(value);
            if (!whole) set(KeyOf(track), uint8_t(value));
        }
    }
    if (whole)
        for (const Run& run : runs_) SetRun(run, set);
    applied_ = true;
    appliedMs_ = ms;
}

template <class Set>
void Replay::Reapply(SpaceId space, uint32_t a, Set set) const
{
    if (!applied_) return;
    auto run = std::lower_bound(runs_.begin(), runs_.end(), std::pair(space, a),
                                [](const Run& r, const auto& file) { return std::pair(r.space, r.selector) < file; });
    for (; run != runs_.end() && run->space == space && run->selector == a; ++run) SetRun(*run, set);
}

// What is wrong, "LINE:COLUMN: what" (or "LINE: what") where it has a place; UTF-8.
struct ReplayError {
    std::string message;
};

// The recording VELMSIM_REPLAY names (nothing replayed when it is not set)
// and what went wrong with it, as one line: then nothing is replayed.  A
// recording that names a board profile other than board is replayed, and
// the problem says so.
struct ReplayLoad {
    Replay replay;
    std::wstring problem;
};
ReplayLoad LoadReplayFromEnvironment(std::string_view board);

}  // namespace velmsim
