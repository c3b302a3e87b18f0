// Diagnostic lines go to the debugger output, one call per line.
#pragma once

#include <windows.h>

#include <string>

inline void Log(const wchar_t* line) { OutputDebugStringW(line); }
inline void Log(const std::wstring& line) { OutputDebugStringW(line.c_str()); }
