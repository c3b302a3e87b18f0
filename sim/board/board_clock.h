// The board clock: milliseconds of board time.  It runs in real time unless
// frozen; either way it can be moved forward, so tests step the board
// instead of waiting.  Not thread-safe by itself: it lives in the model,
// behind the model's lock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmsim {

// Board time goes no further (285,000 years): a board that reached it still
// answers and saves, its time standing still.
constexpr uint64_t kEndOfBoardTimeMs = 1ull << 53;

class BoardClock {
public:
    BoardClock() { SetTo(0); }
    uint64_t NowMs() const;
    bool Frozen() const { return frozen_; }
    // Stops the clock where it stands, or lets it run on from there.
    void Freeze(bool frozen);
    void Advance(uint64_t milliseconds) { SetTo(NowMs() + std::min(milliseconds, kEndOfBoardTimeMs)); }
    // Board time from now on counts from milliseconds; the mode stays.
    void SetTo(uint64_t milliseconds);

private:
    bool frozen_ = false;
    uint64_t baseMs_ = 0;
    int64_t baseCounter_ = 0;  // performance counter at baseMs_, while running
};

}  // namespace velmsim
