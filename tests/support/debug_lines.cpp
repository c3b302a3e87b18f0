#include "support/debug_lines.h"

#include <windows.h>

#include <utility>

namespace {

// OutputDebugStringW raises the wide form on current Windows, the narrow one
// on older systems and on Wine.
constexpr DWORD kDebugPrintNarrow = 0x40010006;
constexpr DWORD kDebugPrintWide = 0x4001000A;

// Never destroyed: the handler stays installed until the process is gone.
SRWLOCK linesLock = SRWLOCK_INIT;
std::vector<std::string>& lines = *new std::vector<std::string>;

struct LinesGuard {
    LinesGuard() { AcquireSRWLockExclusive(&linesLock); }
    ~LinesGuard() { ReleaseSRWLockExclusive(&linesLock); }
};

void Append(std::string line)
{
    LinesGuard guard;
    lines.push_back(std::move(line));
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode == kDebugPrintNarrow && record.NumberParameters >= 2) {
        const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        const size_t length = record.ExceptionInformation[0];
        Append(std::string(text, length && text[length - 1] == '\0' ? length - 1 : length));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record.ExceptionCode == kDebugPrintWide && record.NumberParameters >= 2) {
        const auto* text = reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]);
        std::string narrow;
        for (const wchar_t* c = text; *c; ++c) narrow.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
        Append(std::move(narrow));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

namespace DebugLines {

void Install() { AddVectoredExceptionHandler(1, OnException); }

std::vector<std::string> Take()
{
    LinesGuard guard;
    return std::exchange(lines, {});
}

void Clear() { Take(); }

}  // namespace DebugLines
