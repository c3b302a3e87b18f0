// Command-line numbers: decimal or 0x-hex in, 0x-hex out.  Plain C++, no
// Windows header, so the parsers also build natively under the fuzzer.
#pragma once

#include "usage_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Nothing when text is not a number from 0 to max.
std::optional<uint32_t> ParseNumber(std::wstring_view text, uint32_t max);

// Two numbers up to max with separator between them, as FIRST-LAST or
// HIGH:LOW; nothing when text is not of that form.
struct NumberPair {
    uint32_t left;
    uint32_t right;
};
std::optional<NumberPair> ParseNumberPair(std::wstring_view text, wchar_t separator, uint32_t max);

// FIRST-LAST with FIRST <= LAST <= highest and, unless maxCount is 0, at
// most maxCount numbers; anything else throws a UsageError that starts
// with what, the option or argument the text came from.
NumberPair ParseRange(std::wstring_view text, std::wstring_view what, uint32_t highest, uint32_t maxCount);

// 0x followed by at least digits lowercase hex digits.
std::wstring Hex(uint64_t value, unsigned digits);

// The hex digits needed to show any value up to max.
unsigned HexDigits(uint64_t max);
