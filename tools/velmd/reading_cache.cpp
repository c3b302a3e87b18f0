/*
 * Shares one board read among clients through a State that the callers and a worker thread both
 * hold. Latest returns the stored reading while it is fresh; otherwise it asks the worker for a
 * read, or joins the one under way, and waits until the time-out. Work reads without the lock,
 * stores the result and wakes the waiting clients.
 */
#include "reading_cache.h"

#include <cstdio>

using Steady = std::chrono::steady_clock;

struct ReadingCache::State {
    ReadFunction read;
    std::chrono::milliseconds minInterval, readTimeout;
    ClockFunction clock;

    // Guards the fields below it; those above are set before the worker starts and not changed
    // later.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const Reading> last;
    int64_t lastAt = 0;  // by clock, when the last read was asked for
    // requested is cleared when the worker takes up the read, busy only once the result is stored.
    bool requested = false, busy = false, stop = false;
    Steady::time_point readStarted;
    uint64_t reads = 0;
};

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count();
}

std::string HangProblem(std::chrono::milliseconds timeout)
{
    char text[96];
    std::snprintf(text, sizeof text, "the board read has not returned within %g s", timeout.count() / 1000.0);
    return text;
}

}  // namespace

ReadingCache::ReadingCache(ReadFunction read, std::chrono::milliseconds minInterval,
                           std::chrono::milliseconds readTimeout, ClockFunction clock)
    : state_(std::make_shared<State>())
{
    state_->read = std::move(read);
    state_->minInterval = minInterval;
    state_->readTimeout = readTimeout;
    state_->clock = clock ? std::move(clock) : ClockFunction(SteadyMs);
    // Started last, since the worker uses the fields at once. It gets its own shared_ptr to the
    // state.
    worker_ = std::thread(Work, state_);
}

ReadingCache::~ReadingCache()
{
    bool hanging = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
        hanging = state_->busy;
    }
    state_->changed.notify_all();
    // A read stuck in the firmware never returns: its thread is left to
    // the process's end, holding the state it shares.
    if (hanging)
        worker_.detach();
    else
        worker_.join();
}

void ReadingCache::Work(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->requested || state->stop; });
        // Stop is tested first, so a read requested but not begun is dropped.
        if (state->stop) return;
        state->requested = false;
        // Unlocked during the read, so that clients can time out and Last and Reads do not block.
        lock.unlock();
        auto reading = std::make_shared<const Reading>(state->read());
        lock.lock();
        state->last = std::move(reading);
        state->busy = false;
        ++state->reads;
        state->changed.notify_all();
    }
}

Served ReadingCache::Latest()
{
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const int64_t now = s.clock();
    // Age counts from when the read was asked for: with an interval of 1000 and a read asked for
    // at 5000, 5999 still gets it and 6000 starts a new one.
    if (s.last && !s.busy && now - s.lastAt < s.minInterval.count()) return {s.last, {}};
    if (!s.busy) {
        s.busy = s.requested = true;
        s.lastAt = now;
        s.readStarted = Steady::now();
        s.changed.notify_all();
    }
    // Waits on the count, not on busy, which another client may have set again before this one
    // wakes.
    const uint64_t before = s.reads;
    // The deadline runs from the read's start, not this client's arrival, so it may already have
    // passed.
    const bool done = s.changed.wait_until(lock, s.readStarted + s.readTimeout, [&] { return s.reads != before; });
    if (!done) return {nullptr, HangProblem(s.readTimeout)};
    return {s.last, {}};
}

std::shared_ptr<const Reading> ReadingCache::Last() const
{
    std::lock_guard lock(state_->mutex);
    return state_->last;
}

uint64_t ReadingCache::Reads() const
{
    std::lock_guard lock(state_->mutex);
    return state_->reads;
}
