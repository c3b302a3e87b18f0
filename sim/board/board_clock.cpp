/*
 * Keeps board time as a base in milliseconds plus, while running, the performance counts since
 * baseCounter_; Freeze and SetTo renew both, so counts already turned into time are not added
 * again.
 */
#include "board/board_clock.h"

#include <windows.h>

namespace velmsim {
namespace {

int64_t CounterNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

uint64_t CountsToMs(int64_t counts)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Whole seconds and the rest are scaled apart to keep the products small: 25,000,000 counts at
    // 10 MHz give 2000 + 500 ms.
    return uint64_t(counts / frequency.QuadPart * 1000 + counts % frequency.QuadPart * 1000 / frequency.QuadPart);
}

}  // namespace

uint64_t BoardClock::NowMs() const
{
    return frozen_ ? baseMs_ : std::min(baseMs_ + CountsToMs(CounterNow() - baseCounter_), kEndOfBoardTimeMs);
}

void BoardClock::Freeze(bool frozen)
{
    // Taken first, while frozen_ still tells NowMs the old mode.
    baseMs_ = NowMs();
    baseCounter_ = CounterNow();
    frozen_ = frozen;
}

void BoardClock::SetTo(uint64_t milliseconds)
{
    baseMs_ = std::min(milliseconds, kEndOfBoardTimeMs);
    baseCounter_ = CounterNow();
}

}  // namespace velmsim
