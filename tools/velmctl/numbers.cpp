/*
 * Turns command-line text into bounded numbers, and numbers back into lowercase hex. A pair is
 * split at the first separator and both halves go through ParseNumber; a range adds checks of
 * order, upper limit and length to the pair. Bad text gives an empty result up to ParseRange,
 * which throws with the caller's name for the argument.
 */
#include "numbers.h"

namespace {

std::optional<unsigned> DigitValue(wchar_t c, unsigned base)
{
    // Starting from base makes a character of no class fail the test below just as a digit too
    // large does.
    unsigned value = base;
    if (c >= L'0' && c <= L'9') value = c - L'0';
    if (c >= L'a' && c <= L'f') value = c - L'a' + 10;
    if (c >= L'A' && c <= L'F') value = c - L'A' + 10;
    if (value >= base) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> ParseNumber(std::wstring_view text, uint32_t max)
{
    unsigned base = 10;
    // A bare 0x stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : text) {
        const auto digit = DigitValue(c, base);
        if (!digit) return std::nullopt;
        value = value * base + *digit;
        // Tested after each digit, so value fits 32 bits before the next multiplication and cannot
        // wrap.
        if (value > max) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<NumberPair> ParseNumberPair(std::wstring_view text, wchar_t separator, uint32_t max)
{
    const size_t split = text.find(separator);
    if (split == std::wstring_view::npos) return std::nullopt;
    const auto left = ParseNumber(text.substr(0, split), max);
    const auto right = ParseNumber(text.substr(split + 1), max);
    if (!left || !right) return std::nullopt;
    return NumberPair{*left, *right};
}

NumberPair ParseRange(std::wstring_view text, std::wstring_view what, uint32_t highest, uint32_t maxCount)
{
    const std::wstring named = std::wstring(what) + L" " + std::wstring(text);
    const auto range = ParseNumberPair(text, L'-', 0xFFFFFFFF);
    if (!range)
        throw UsageError{std::wstring(what) + L" must be FIRST-LAST (decimal or 0x-hex), not \"" + std::wstring(text) +
                         L"\""};
    if (range->left > range->right) throw UsageError{named + L" is reversed: FIRST must not be above LAST"};
    if (range->right > highest) throw UsageError{named + L" goes past the last register, " + Hex(highest, 2)};
    // The difference is one less than the count: 0x00-0xff gives 255 and passes a maxCount of 256.
    if (maxCount && range->right - range->left >= maxCount)
        throw UsageError{named + L" is too long: at most " + Hex(maxCount, 1) + L" registers at a time"};
    return *range;
}

std::wstring Hex(uint64_t value, unsigned digits)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    // Runs at least once, so zero still gets a digit.
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value || text.size() < digits);
    return L"0x" + text;
}

unsigned HexDigits(uint64_t max)
{
    unsigned digits = 1;
    while (max >>= 4) ++digits;
    return digits;
}
