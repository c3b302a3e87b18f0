/*
 * Gives the tool's version as built in, and the path and file version of the VELM_WMI.dll already
 * loaded in this process. LibraryFileVersion works on the path from LibraryPath, and
 * LibraryVersionText puts its result into words.
 */
#include "versions.h"

#include <windows.h>

#include <vector>

// VELMCTL_VERSION comes from the build as a narrow string literal.
#define VELMCTL_WIDEN2(text) L##text
// The extra step expands VELMCTL_VERSION before L is pasted on; in one step the result would be
// the name LVELMCTL_VERSION.
#define VELMCTL_WIDEN(text) VELMCTL_WIDEN2(text)

std::wstring ToolVersion()
{
    return VELMCTL_WIDEN(VELMCTL_VERSION);
}

std::wstring LibraryPath()
{
    wchar_t path[MAX_PATH] = {};
    const HMODULE library = GetModuleHandleW(L"VELM_WMI.dll");
    return library && GetModuleFileNameW(library, path, MAX_PATH) ? path : L"(not loaded)";
}

std::optional<std::wstring> LibraryFileVersion()
{
    const std::wstring path = LibraryPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
        return std::nullopt;
    // Each 32-bit half holds two 16-bit numbers: 0x00010002 and 0x00030004 give 1.2.3.4.
    return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwFileVersionLS));
}

std::wstring LibraryVersionText()
{
    const auto version = LibraryFileVersion();
    return version ? L"file version " + *version : L"no version resource";
}
