// velmctl's command-line numbers: what parses is within its bounds, and
// formats back to the text it came from; formatted numbers parse back.
#include "fuzz/fuzz_check.h"
#include "tools/velmctl/numbers.h"

#include <cwctype>

namespace {

// Puts four bytes together lowest first, so 78 56 34 12 gives 0x12345678. The top byte is widened
// before its shift, as 0x80 and up would not fit an int. The caller makes sure four bytes are
// there.
uint32_t Word(const uint8_t* data)
{
    return data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
}

// The text as velmctl writes numbers: lowercase, 0x and not 0X.
std::wstring Lowered(std::wstring text)
{
    // Characters from 0x80 up stay as they are, so a locale's case rules cannot turn one into an
    // ASCII letter.
    for (wchar_t& c : text)
        if (c < 0x80) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// 7 at width 3 gives "007". A longer number is not cut, and the test keeps the unsigned
// subtraction from wrapping.
std::wstring ZeroPadded(uint32_t value, size_t width)
{
    std::wstring text = std::to_wstring(value);
    return std::wstring(width > text.size() ? width - text.size() : 0, L'0') + text;
}

bool IsHexText(std::wstring_view text)
{
    return text.size() > 2 && text[0] == L'0' && (text[1] | 0x20) == L'x';
}

// A number parsed is at most max and is the text itself, leading zeros kept.
void CheckNumber(std::wstring_view text, uint32_t max)
{
    const auto value = ParseNumber(text, max);
    if (!value) return;
    FuzzCheck(*value <= max, "a parsed number is at most max");
    // The width comes from the text itself: "0x00AF" has four digits after its prefix, so 0xAF
    // must format as "0x00af".
    if (IsHexText(text))
        FuzzCheck(Hex(*value, unsigned(text.size() - 2)) == Lowered(std::wstring(text)), "hex text formats back");
    else
        FuzzCheck(ZeroPadded(*value, text.size()) == text, "decimal text formats back");
}

void CheckFormatted(uint64_t value)
{
    const unsigned digits = HexDigits(value);
    const std::wstring hex = Hex(value, digits);
    FuzzCheck(hex.size() == digits + 2, "Hex takes the digits HexDigits counts");
    // 0x1F has two digits and 0x1 has one; the floor of 1 is there because zero still takes a
    // digit.
    FuzzCheck(HexDigits(value >> 4) == (digits > 1 ? digits - 1 : 1), "each hex digit counts once");
    if (value > 0xFFFFFFFF) {
        FuzzCheck(!ParseNumber(hex, 0xFFFFFFFF), "a number past 32 bits is refused");
        return;
    }
    const auto number = static_cast<uint32_t>(value);
    // The number is its own max here, which tests that the bound is inclusive.
    FuzzCheck(ParseNumber(hex, number) == number, "a hex number parses back");
    FuzzCheck(ParseNumber(std::to_wstring(number), number) == number, "a decimal number parses back");
    // Zero is left out because number - 1 would wrap to 0xFFFFFFFF, a bound that admits it.
    if (number) FuzzCheck(!ParseNumber(hex, number - 1), "a number past max is refused");
}

void CheckPair(std::wstring_view text, wchar_t separator, uint32_t max)
{
    const auto pair = ParseNumberPair(text, separator, max);
    // The first separator splits the text, so "1-2-3" leaves "2-3" as the right half.
    const size_t split = text.find(separator);
    if (split == std::wstring_view::npos) {
        FuzzCheck(!pair, "a pair has its separator");
        return;
    }
    const auto left = ParseNumber(text.substr(0, split), max);
    const auto right = ParseNumber(text.substr(split + 1), max);
    FuzzCheck(pair.has_value() == (left && right), "a pair is two numbers");
    if (pair) FuzzCheck(pair->left == *left && pair->right == *right, "a pair holds both numbers");
}

void CheckRange(std::wstring_view text, uint32_t highest, uint32_t maxCount)
{
    NumberPair range{};
    try {
        range = ParseRange(text, L"--range", highest, maxCount);
    } catch (const UsageError& error) {
        FuzzCheck(error.message.starts_with(L"--range "), "a refused range names where it came from");
        return;
    }
    FuzzCheck(range.left <= range.right && range.right <= highest, "a range lies in the space, in order");
    // A maxCount of 0 means no limit. The difference is one less than the length: 0x10-0x1F
    // differs by 15 and fits a maxCount of 16.
    FuzzCheck(!maxCount || range.right - range.left < maxCount, "a range is at most maxCount long");
    const std::wstring again = Hex(range.left, 1) + L"-" + Hex(range.right, 1);
    // Outside the try on purpose of the check: a refusal of this respelled range is not caught and
    // ends the run.
    const NumberPair reparsed = ParseRange(again, L"--range", highest, maxCount);
    FuzzCheck(reparsed.left == range.left && reparsed.right == range.right, "a range formats and parses back");
}

}  // namespace

// Eight bytes of bounds (max, then a count), the rest the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) return 0;
    const uint32_t max = Word(data);
    // The mask keeps the count within 0 to 0x1FFF, 0 included, so unlimited ranges are tried too.
    const uint32_t maxCount = Word(data + 4) & 0x1FFF;
    const std::wstring text = WideText(data + 8, size - 8);
    CheckNumber(text, max);
    CheckNumber(text, 0xFFFFFFFF);
    // Bytes 4 to 7 become the high half, which reaches the branch past 32 bits whenever they are
    // not all zero.
    CheckFormatted(uint64_t(Word(data + 4)) << 32 | max);
    CheckFormatted(max);
    CheckPair(text, L'-', max);
    CheckPair(text, L':', 0xFFFF);
    CheckRange(text, max, maxCount);
    return 0;
}
