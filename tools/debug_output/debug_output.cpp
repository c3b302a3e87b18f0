#include "debug_output.h"

#include <windows.h>

#include <utility>

namespace {

// Windows 10 and later raise the wide form first; older systems and Wine the
// narrow one.  Handling an exception keeps its other form from being raised.
constexpr DWORD kDebugPrintNarrow = 0x40010006;
constexpr DWORD kDebugPrintWide = 0x4001000A;

// Plain data only: a capture may outlive the process's static destruction.
SRWLOCK sinkLock = SRWLOCK_INIT;
const DebugOutputCapture::Sink* activeSink = nullptr;

struct SinkGuard {
    SinkGuard() { AcquireSRWLockExclusive(&sinkLock); }
    ~SinkGuard() { ReleaseSRWLockExclusive(&sinkLock); }
    SinkGuard(const SinkGuard&) = delete;
    SinkGuard& operator=(const SinkGuard&) = delete;
};

// The length counts the terminating NUL, when there is one.
template <class Char>
std::wstring LineOf(const EXCEPTION_RECORD& record)
{
    const auto* text = reinterpret_cast<const Char*>(record.ExceptionInformation[1]);
    size_t length = record.ExceptionInformation[0];
    if (length && text[length - 1] == 0) --length;
    std::wstring line;
    for (size_t i = 0; i < length; ++i) line.push_back(static_cast<wchar_t>(text[i]));
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    return line;
}

void Deliver(const std::wstring& line)
{
    SinkGuard guard;
    if (activeSink) (*activeSink)(line);
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    if (record.ExceptionCode == kDebugPrintNarrow) {
        // Narrow text is the ANSI code page; the library writes ASCII only.
        Deliver(LineOf<unsigned char>(record));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record.ExceptionCode == kDebugPrintWide) {
        Deliver(LineOf<wchar_t>(record));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

DebugOutputCapture::DebugOutputCapture(Sink sink) : sink_(std::move(sink))
{
    {
        SinkGuard guard;
        previous_ = std::exchange(activeSink, &sink_);
    }
    handler_ = AddVectoredExceptionHandler(1, OnException);
}

DebugOutputCapture::~DebugOutputCapture()
{
    RemoveVectoredExceptionHandler(handler_);
    SinkGuard guard;
    activeSink = previous_;
}
