// A fixed set of host threads that make calls together, round after round.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Host threads in the multithreaded apartment, started once and released
// together for every round, so that starting threads is not timed.
class HostThreads {
public:
    HostThreads(unsigned count, std::function<void()> work) : count_(count)
    {
        for (unsigned t = 0; t < count; ++t) threads_.emplace_back([this, work] { Serve(work); });
    }
    HostThreads(const HostThreads&) = delete;
    HostThreads& operator=(const HostThreads&) = delete;
    ~HostThreads()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // Every thread does its work once; returns when all are done.
    void Round()
    {
        std::unique_lock lock(mutex_);
        running_ = count_;
        ++round_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return running_ == 0; });
    }

private:
    void Serve(const std::function<void()>& work)
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        unsigned done = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || round_ != done; });
            if (stopping_) break;
            done = round_;
            lock.unlock();
            work();
            lock.lock();
            if (--running_ == 0) changed_.notify_all();
        }
        lock.unlock();
        CoUninitialize();
    }

    const unsigned count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned round_ = 0;
    unsigned running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
