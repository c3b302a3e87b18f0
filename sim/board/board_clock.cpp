#include "board/board_clock.h"

#include <windows.h>

namespace velmsim {
namespace {

int64_t counterNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

uint64_t countsToMs(int64_t counts)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return uint64_t(counts / frequency.QuadPart * 1000 + counts % frequency.QuadPart * 1000 / frequency.QuadPart);
}

}  // namespace

uint64_t BoardClock::nowMs() const
{
    return frozen_ ? baseMs_ : baseMs_ + countsToMs(counterNow() - baseCounter_);
}

void BoardClock::freeze(bool frozen)
{
    baseMs_ = nowMs();
    baseCounter_ = counterNow();
    frozen_ = frozen;
}

void BoardClock::setTo(uint64_t milliseconds)
{
    baseMs_ = milliseconds;
    baseCounter_ = counterNow();
}

}  // namespace velmsim
