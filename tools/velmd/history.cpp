/*
 * Keeps readings in a ring of rows under one mutex. Add overwrites the newest row or moves on to
 * the next, and Since copies rows out oldest first, turning NaN back into no value.
 */
#include "history.h"

#include <cmath>
#include <limits>

History::History(size_t capacity, size_t sensors)
    : capacity_(capacity), sensors_(sensors), times_(capacity), values_(capacity * sensors)
{
}

void History::Add(const Reading& reading)
{
    std::lock_guard lock(mutex_);
    size_t row = next_;
    // capacity_ is added first so that next_ 0 does not wrap below zero: with capacity 5 it gives
    // row 4. The capacity must be at least 1.
    const size_t newest = (next_ + capacity_ - 1) % capacity_;
    if (size_ && times_[newest] / 1000 == reading.unixMs / 1000) {
        row = newest;
    } else {
        next_ = (next_ + 1) % capacity_;
        if (size_ < capacity_) ++size_;
    }
    times_[row] = reading.unixMs;
    for (size_t i = 0; i < sensors_; ++i) {
        const bool known = i < reading.values.size() && reading.values[i];
        values_[row * sensors_ + i] = known ? float(*reading.values[i]) : std::numeric_limits<float>::quiet_NaN();
    }
}

History::Series History::Since(int64_t unixMs) const
{
    std::lock_guard lock(mutex_);
    Series series;
    series.values.resize(sensors_);
    // With capacity 5, next_ 2 and size_ 5 this is row 2; with size_ 2 it is row 0.
    const size_t oldest = (next_ + capacity_ - size_) % capacity_;
    for (size_t k = 0; k < size_; ++k) {
        const size_t row = (oldest + k) % capacity_;
        if (times_[row] < unixMs) continue;
        series.unixMs.push_back(times_[row]);
        for (size_t i = 0; i < sensors_; ++i) {
            const float value = values_[row * sensors_ + i];
            series.values[i].push_back(std::isnan(value) ? std::nullopt : std::optional<double>(value));
        }
    }
    return series;
}
