// Text helpers: WMI compares names without regard to case.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmsim {

inline int CompareNoCase(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) - CSTR_EQUAL;
}

inline bool SameName(std::wstring_view a, std::wstring_view b)
{
    return CompareNoCase(a, b) == 0;
}

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareNoCase(a, b) < 0; }
};

inline std::wstring_view ViewOf(const wchar_t* text)
{
    return text ? std::wstring_view(text) : std::wstring_view();
}

// Copies text into a caller's buffer of capacity characters, always
// terminated, and tells the full length.
inline size_t CopyOut(std::wstring_view text, wchar_t* buffer, size_t capacity)
{
    if (buffer && capacity > 0) {
        size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        text.copy(buffer, n);
        buffer[n] = L'\0';
    }
    return text.size();
}

}  // namespace velmsim
