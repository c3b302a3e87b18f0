/*
 * Writes each log line to the debug output, then under one lock to the file, if one is open, and
 * to stderr when asked.
 */
#include "log.h"

#include "board_access.h"

#include <windows.h>

#include <filesystem>

Log::~Log()
{
    if (file_) std::fclose(file_);
}

bool Log::OpenFile(const std::string& path)
{
    // A failure to create the folder is ignored here because _wfopen then fails too, and that is
    // what the caller sees.
    std::error_code ignored;
    const std::filesystem::path file(WideOf(path));
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    file_ = _wfopen(file.c_str(), L"ab");
    return file_ != nullptr;
}

void Log::Line(const std::string& text)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    const std::string line = "velmd: " + text + "\n";
    OutputDebugStringW(WideOf(line).c_str());
    // The lock keeps lines of several threads whole in the file and on stderr.
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fputs((stamp + text + "\r\n").c_str(), file_);
        std::fflush(file_);
    }
    if (toStderr_) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
}
