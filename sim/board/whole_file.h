// A file read whole, up to a size limit, with every way it can fail told
// apart: the board's files are refused rather than taken in part.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace velmsim {

enum class FileRead { Done, Missing, TooLarge, NoMemory, Failed };

// The file's bytes into text; on Failed, GetLastError() says why.
FileRead ReadWholeFile(const std::wstring& path, uint64_t limit, std::string& text);

// The calling thread's last error, as "(error N)".
std::wstring LastError();

// The value of an environment variable, empty when it is not set.
std::wstring Variable(const wchar_t* name);

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (Valid()) CloseHandle(handle_);
    }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace velmsim
