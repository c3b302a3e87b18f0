// The readings of the last hour (or --history seconds) for the dashboard's
// plots and /api/history: a ring of fixed size, one reading a second, so
// memory stays bounded however long velmd runs.
#pragma once

#include "board_reader.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class History {
public:
    History(size_t capacity, size_t sensors);

    // Keeps the reading's values; a reading of the same second as the last
    // kept replaces it.
    void Add(const Reading& reading);

    struct Series {
        std::vector<int64_t> unixMs;                             // oldest first
        std::vector<std::vector<std::optional<double>>> values;  // per sensor, one per time
    };
    Series Since(int64_t unixMs) const;
    size_t capacity() const { return capacity_; }

private:
    const size_t capacity_, sensors_;
    mutable std::mutex mutex_;
    std::vector<int64_t> times_;  // a ring: next_ is the oldest once full
    std::vector<float> values_;   // capacity_ rows of sensors_, NaN for a value not read
    size_t next_ = 0, size_ = 0;
};
