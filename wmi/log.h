// Diagnostic lines go to the debugger output, one call per line.
#pragma once

#include "wmi/last_status.h"

#include <windows.h>

#include <string>

inline void Log(const wchar_t* line)
{
    OutputDebugStringW(line);
}

// One step of a call sequence: ok as it is; when it failed, the step's
// failure line is written first (none when failureLine is null) and kept
// with the status the step recorded.
inline bool Checked(bool ok, const wchar_t* failureLine)
{
    if (!ok && failureLine) {
        Log(failureLine);
        NoteFailureLine(failureLine);
    }
    return ok;
}
