// What the fuzz targets share: a broken property is a finding, reported and
// stopped on like a sanitizer's, and the fuzzer's bytes read as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void FuzzCheck(bool holds, const char* property)
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", property);
    std::abort();
}

// Two bytes a character, as Windows keeps wide text (UTF-16 units).
inline std::wstring WideText(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
    return text;
}
