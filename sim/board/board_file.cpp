/*
 * Loads a board profile from a wide path, or from the path in VELMSIM_BOARD, and hands it out as a
 * shared read-only object. The path goes to the portable reader as UTF-8 for its messages, and the
 * reader's problem comes back as wide text.
 */
#include "board/board_file.h"

#include <windows.h>

#include <filesystem>

namespace velmsim {

std::wstring WideOf(std::string_view utf8)
{
    if (utf8.empty()) return {};
    // The call without a buffer only measures. Empty text has returned before, as the API fails on
    // a length of 0.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size()));
    return wide;
}

namespace {

std::string Utf8Of(const std::wstring& wide)
{
    if (wide.empty()) return {};
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), int(utf8.size()), nullptr, nullptr);
    return utf8;
}

}  // namespace

BoardFileLoad LoadBoardFile(const std::wstring& path)
{
    BoardFileLoad load;
    ProfileLoad parsed = LoadBoardProfileFile(std::filesystem::path(path), Utf8Of(path));
    if (!parsed.profile) {
        load.problem = WideOf(parsed.problem);
        return load;
    }
    load.profile = std::make_shared<const BoardProfile>(std::move(*parsed.profile));
    return load;
}

BoardFileLoad LoadBoardFromEnvironment()
{
    // This call counts the terminating null and gives 0 for an unset variable; the second one
    // leaves the null out, so the resize drops it.
    std::wstring path(GetEnvironmentVariableW(L"VELMSIM_BOARD", nullptr, 0), L'\0');
    if (path.empty()) return {};
    path.resize(GetEnvironmentVariableW(L"VELMSIM_BOARD", path.data(), DWORD(path.size())));
    BoardFileLoad load = LoadBoardFile(path);
    if (!load.profile) load.problem = L"VELMSIM_BOARD=" + load.problem;
    return load;
}

}  // namespace velmsim
