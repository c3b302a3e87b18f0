/*
 * Reads a file, or an environment variable, whole into a string. ReadWholeFile checks the size
 * before it allocates, then loops until the text is full; text holds the file just when it returns
 * Done.
 */
#include "board/whole_file.h"

#include <algorithm>
#include <new>

namespace velmsim {

FileRead ReadWholeFile(const std::wstring& path, uint64_t limit, std::string& text)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        // A missing folder gives ERROR_PATH_NOT_FOUND instead, and so counts as Failed.
        if (error == ERROR_FILE_NOT_FOUND) return FileRead::Missing;
        SetLastError(error);
        return FileRead::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) return FileRead::Failed;
    if (uint64_t(size.QuadPart) > limit) return FileRead::TooLarge;
    try {
        text.resize(size_t(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return FileRead::NoMemory;
    }
    // ReadFile counts in a DWORD and may return less than asked, so pieces of at most 1 GiB are
    // added up.
    for (size_t done = 0; done < text.size();) {
        DWORD piece = 0;
        if (!ReadFile(file.Get(), text.data() + done, DWORD(std::min<size_t>(text.size() - done, 1u << 30)), &piece,
                      nullptr))
            return FileRead::Failed;
        if (piece == 0) {
            SetLastError(ERROR_HANDLE_EOF);  // shorter than its size said
            return FileRead::Failed;
        }
        done += piece;
    }
    return FileRead::Done;
}

std::wstring LastError()
{
    return L"(error " + std::to_wstring(GetLastError()) + L")";
}

std::wstring Variable(const wchar_t* name)
{
    // Without a buffer the call returns the length with the terminator, or 0 when unset; the
    // second call leaves the terminator out. For the value "35" that is 3, then 2.
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    if (value.empty()) return value;
    value.resize(GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return value;
}

}  // namespace velmsim
