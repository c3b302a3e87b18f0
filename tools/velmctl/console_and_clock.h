// The console, clock and standard streams velmctl.exe runs with.
#pragma once

#include "velmctl.h"

#include <cstdint>
#include <memory>
#include <ostream>

// Asks the standard handles what they are; turns on colour escape
// sequences where the console can take them.  The clock's waits end early
// at Ctrl-C, which from the first wait on no longer ends the process.
Surroundings RealSurroundings();

class HandleBuffer;

// Standard output and error as wide streams that lose no character: at a
// console the text goes to WriteConsoleW, so it shows whatever the console's
// code page; redirected it is written as UTF-8.  A write that fails fails
// its stream from then on and is kept, to be reported.
class StandardStreams {
public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    std::wostream& Out() { return out_; }
    std::wostream& Err() { return err_; }
    // Flushes both; the system's error code of the output's first failed
    // write, or 0 when all of it was written.
    uint32_t Finish();

private:
    std::unique_ptr<HandleBuffer> outBuffer_;
    std::unique_ptr<HandleBuffer> errBuffer_;
    std::wostream out_;
    std::wostream err_;
};
