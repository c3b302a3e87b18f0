/*
 * Runs the register bursts, decodes what came back into sensor and PWM values, and keeps running
 * totals of calls and failures per export. Read belongs to one thread at a time, while Counts may
 * be called from another, so the totals sit behind a mutex.
 */
#include "board_reader.h"

#include <windows.h>

#include <objbase.h>

#include <chrono>

namespace {

// The library's calls need the thread in the multithreaded apartment the
// connection made; the reader's thread joins it once.
void JoinMultithreadedApartment()
{
    thread_local const bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    (void)joined;
}

int64_t UnixMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// map_ is made from board_ and bursts_ from map_, so the members must stay declared in that order.
BoardReader::BoardReader(Board board) : board_(std::move(board)), map_(MapSensors(board_.profile)), bursts_(map_.bursts)
{
}

Reading BoardReader::Read()
{
    JoinMultithreadedApartment();
    // The duration comes from the steady clock, so setting the system time cannot distort seconds.
    const auto start = std::chrono::steady_clock::now();
    Reading reading;
    reading.sequence = ++sequence_;
    reading.unixMs = UnixMs();
    // A failed burst leaves its registers out.
    const std::vector<bool>& read = bursts_.Read();
    for (size_t i = 0; i < read.size(); ++i) {
        const char* name = velmd::RegisterBursts::ExportName(map_.bursts[i].space);
        {
            // Locked per count, not across the bursts, so Counts() does not wait for the firmware.
            std::lock_guard lock(countsMutex_);
            ++counts_.calls[name];
            if (!read[i]) ++counts_.errors[name];
        }
        if (!read[i]) reading.failedExports.push_back(name);
    }
    const RegisterBytes lookup = bursts_.Lookup();
    reading.values = SensorValues(board_.profile, lookup);
    for (const PwmInfo& pwm : map_.pwms) reading.pwms.push_back(PwmValue(pwm, lookup));
    reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reading;
}

CallCounts BoardReader::Counts() const
{
    std::lock_guard lock(countsMutex_);
    return counts_;
}
