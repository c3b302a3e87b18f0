// The library's diagnostic lines, caught in-process the way a debugger sees
// them: OutputDebugString raises an exception that a vectored handler reads.
#pragma once

#include <functional>
#include <string>

// While alive, every line the process writes to the debugger output goes to
// sink (on the writing thread) instead; a capture made meanwhile takes over
// until it ends.
class DebugOutputCapture {
public:
    using Sink = std::function<void(const std::wstring& line)>;
    explicit DebugOutputCapture(Sink sink);
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

private:
    Sink sink_;
    const Sink* previous_ = nullptr;
    void* handler_;
};
