/*
 * Collects each captured debugger line as a narrow string in one process-wide list, shared by all
 * threads under a lock. Install has to run first; from then on Append adds lines as they arrive,
 * and Take hands the list over and leaves it empty.
 */
#include "support/debug_lines.h"

#include "debug_output.h"
#include "support/sim_records.h"

#include <windows.h>

#include <utility>

namespace {

// Never destroyed: the capture stays installed until the process is gone.
SRWLOCK linesLock = SRWLOCK_INIT;
std::vector<std::string>& lines = *new std::vector<std::string>;

struct LinesGuard {
    LinesGuard() { AcquireSRWLockExclusive(&linesLock); }
    ~LinesGuard() { ReleaseSRWLockExclusive(&linesLock); }
    LinesGuard(const LinesGuard&) = delete;
    LinesGuard& operator=(const LinesGuard&) = delete;
};

void Append(const std::wstring& line)
{
    // Converted before locking, so the lock covers just the append.
    std::string narrow = Narrow(line);
    LinesGuard guard;
    lines.push_back(std::move(narrow));
}

}  // namespace

namespace DebugLines {

void Install()
{
    new DebugOutputCapture(Append);
}

std::vector<std::string> Take()
{
    LinesGuard guard;
    return std::exchange(lines, {});
}

void Clear()
{
    Take();
}

}  // namespace DebugLines
