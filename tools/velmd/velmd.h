// velmd put together: the board reader, its readings shared by the
// routes, the history a sampler fills once a second, the routes and the
// HTTP server.  RunVelmd is the whole service from options to its stop,
// for the foreground and for the service control manager alike.
#pragma once

#include "board_reader.h"
#include "history.h"
#include "http_server.h"
#include "log.h"
#include "options.h"
#include "reading_cache.h"
#include "routes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class Velmd {
public:
    // clock: for the minimum interval (see ReadingCache); sampling off
    // leaves the history to readings clients ask for.
    Velmd(Board board, const VelmdOptions& options, ReadingCache::ClockFunction clock = {}, bool sampling = true);
    ~Velmd();

    std::string Listen();  // the problem, empty when it listens
    void Start();
    void Stop();
    uint16_t Port() const { return server_.Port(); }

    BoardReader& reader() { return *reader_; }
    ReadingCache& cache() { return cache_; }
    History& history() { return history_; }
    Router& router() { return router_; }

private:
    void Sample();

    VelmdOptions options_;
    std::shared_ptr<BoardReader> reader_;
    History history_;
    ReadingCache cache_;
    Router router_;
    HttpServer server_;
    bool sampling_;
    std::thread sampler_;
    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;
    uint64_t historySequence_ = 0;
};

// Why the options' address needs --allow-remote; empty when it does not.
std::string RemoteProblem(const VelmdOptions& options);

// Set once, from any thread (Ctrl-C, the service's stop request); RunVelmd
// ends when it is.
class StopSignal {
public:
    void Set();
    void Wait();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// Opens the board, listens and serves until stop is set; every problem
// before it listens ends it with a status of VelmdExit.  started, when
// given, runs once it listens.
int RunVelmd(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started = {});
