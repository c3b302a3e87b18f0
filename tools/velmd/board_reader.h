// One read of every sensor of the board: one burst per space and bank the
// profile uses, decoded by the profile.  Counts the library calls it makes
// and the ones that failed, by export, for velmd's health metrics.
#pragma once

#include "board_access.h"
#include "sensor_map.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct Reading {
    uint64_t sequence = 0;                      // 1 for the first read
    int64_t unixMs = 0;                         // when it was taken
    double seconds = 0;                         // how long it took
    std::vector<std::optional<double>> values;  // SensorMap::sensors' order; nothing for a failed register
    std::vector<std::optional<double>> pwms;    // SensorMap::pwms' order
    std::vector<std::string> failedExports;     // the bursts that failed; empty when it all worked
    bool Ok() const { return failedExports.empty(); }
};

struct CallCounts {
    std::map<std::string, uint64_t> calls, errors;  // by export name
};

class BoardReader {
public:
    explicit BoardReader(Board board);
    // Call from one thread at a time.
    Reading Read();
    CallCounts Counts() const;
    const Board& board() const { return board_; }
    const SensorMap& map() const { return map_; }

private:
    Board board_;
    SensorMap map_;
    velmd::RegisterBursts bursts_;
    uint64_t sequence_ = 0;
    mutable std::mutex countsMutex_;
    CallCounts counts_;
};
