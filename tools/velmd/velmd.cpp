/*
 * Joins the board reader, reading cache, history, router and HTTP server, and runs them from
 * options to stop. Requests pass from the server through the router to handlers on the shared
 * state, while a sampler thread feeds the history from the same cache. Listen comes before Start,
 * and RunVelmd then blocks until another thread sets the StopSignal.
 */
#include "velmd.h"

#include "board_access.h"

#include <chrono>

Velmd::Velmd(Board board, const VelmdOptions& options, ReadingCache::ClockFunction clock, bool sampling)
    : options_(options), reader_(std::make_shared<BoardReader>(std::move(board))),
      history_(options.historySeconds, reader_->map().sensors.size()),
      // The read holds the reader: a read that outlives velmd (left to run on
      // in the firmware) still has it when it comes back.
      cache_([reader = reader_] { return reader->Read(); }, options.minInterval, options.readTimeout, std::move(clock)),
      server_([this](const HttpRequest& request) { return router_.Handle(request); },
              ServerLimits{64, 8 * 1024, 4 * 1024, options.requestTimeout, options.idleTimeout, 2}),
      sampling_(sampling)
{
    // The state refers to this object's own members, so the routes must not be used after it is
    // gone.
    AddReadRoutes(router_, {*reader_, cache_, history_});
}

Velmd::~Velmd()
{
    Stop();
}

std::string RemoteProblem(const VelmdOptions& options)
{
    if (options.allowRemote || IsLoopback(options.listen.host)) return {};
    return "--listen " + options.listen.host + " is not a loopback address: --allow-remote lets other machines connect";
}

std::string Velmd::Listen()
{
    if (const std::string problem = RemoteProblem(options_); !problem.empty()) return problem;
    return server_.Listen(options_.listen);
}

void Velmd::Start()
{
    server_.Start();
    if (sampling_) sampler_ = std::thread([this] { Sample(); });
}

// RunVelmd calls this and the destructor calls it again, so each step must bear repeating;
// joinable skips the second join.
void Velmd::Stop()
{
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopChanged_.notify_all();
    server_.Stop();
    if (sampler_.joinable()) sampler_.join();
}

// One reading a second into the history, whether anyone asks or not, so
// the dashboard opens on the last minutes.
void Velmd::Sample()
{
    std::unique_lock lock(stopMutex_);
    while (!stopping_) {
        // Released during the read, so Stop can set the flag without waiting for a slow board.
        lock.unlock();
        const Served served = cache_.Latest();
        // The cache may return the same reading again; sequences 7, 7, 8 add two entries.
        if (served.reading && served.reading->sequence != historySequence_) {
            history_.Add(*served.reading);
            historySequence_ = served.reading->sequence;
        }
        lock.lock();
        stopChanged_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
    }
}

void StopSignal::Set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

// set_ is not cleared again, so a Set that comes before Wait is not lost.
void StopSignal::Wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

int RunVelmd(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started)
{
    // Checked before the board is opened, so a refused address leaves the hardware alone.
    // Velmd::Listen checks again for callers that build a Velmd themselves.
    if (const std::string problem = RemoteProblem(options); !problem.empty()) {
        log.Line(problem);
        return kExitUsage;
    }
    BoardOpening opening = OpenBoard(options);
    if (!opening.board) {
        log.Line(opening.problem);
        return opening.status;
    }
    // Copied now because the board is moved away on the next line.
    const std::string board = opening.board->profile.name;
    Velmd velmd(std::move(*opening.board), options);
    if (const std::string problem = velmd.Listen(); !problem.empty()) {
        log.Line(problem);
        return kExitListen;
    }
    velmd.Start();
    // An IPv6 host needs brackets in a URL: ::1 is shown as [::1].
    log.Line(
        "serving the " + std::string(options.simulate ? "simulated board " : "board ") + board + " on http://" +
        (options.listen.host.find(':') != std::string::npos ? "[" + options.listen.host + "]" : options.listen.host) +
        ":" + std::to_string(velmd.Port()) + "/");
    if (started) started();
    stop.Wait();
    log.Line("stopping");
    velmd.Stop();
    log.Line("stopped");
    return kExitOk;
}
