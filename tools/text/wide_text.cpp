/*
 * Converts between UTF-8 and UTF-16 with two calls each way: the first, without a buffer, returns
 * the size and the second fills it.
 */
#include "wide_text.h"

#include <windows.h>

std::wstring WideOf(std::string_view utf8)
{
    // The conversion call fails on a length of zero, so empty text returns early.
    if (utf8.empty()) return {};
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size()));
    return wide;
}

std::string Utf8Of(std::wstring_view wide)
{
    if (wide.empty()) return {};
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), int(utf8.size()), nullptr, nullptr);
    return utf8;
}
