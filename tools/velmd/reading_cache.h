// The board's readings as the routes serve them.  A read happens when a
// client asks and the last is older than the minimum interval; clients
// asking meanwhile share it.  Reads run on a thread of their own, so a read
// that hangs in the firmware costs a client the read time-out once, and
// later clients at once: they are told, and the server goes on.
#pragma once

#include "board_reader.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct Served {
    std::shared_ptr<const Reading> reading;  // the reading to show; null when there is none
    std::string problem;                     // why not, when the read hangs
};

class ReadingCache {
public:
    using ReadFunction = std::function<Reading()>;
    // When readings were taken, in ms, for the minimum interval: real time
    // by default; tests give the simulated board's clock.
    using ClockFunction = std::function<int64_t()>;

    ReadingCache(ReadFunction read, std::chrono::milliseconds minInterval, std::chrono::milliseconds readTimeout,
                 ClockFunction clock = {});
    ~ReadingCache();
    ReadingCache(const ReadingCache&) = delete;
    ReadingCache& operator=(const ReadingCache&) = delete;

    Served Latest();
    // The last reading without reading again; null before the first.
    std::shared_ptr<const Reading> Last() const;
    uint64_t Reads() const;

private:
    struct State;
    static void Work(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
    std::thread worker_;
};
