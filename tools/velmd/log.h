// velmd's log: each line with its time to the log file (when there is one),
// to the debug output (DebugView, a debugger) and, in the foreground, to
// stderr.  Safe from any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class Log {
public:
    explicit Log(bool toStderr) : toStderr_(toStderr) {}
    ~Log();
    // False when the file cannot be opened for appending.
    bool OpenFile(const std::string& path);
    void Line(const std::string& text);

private:
    std::mutex mutex_;
    bool toStderr_;
    std::FILE* file_ = nullptr;
};
