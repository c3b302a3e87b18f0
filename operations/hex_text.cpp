#include "operations/hex_text.h"

#include <cwchar>

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// One two-character piece, converted on its own as wcstol with base 16 does.
uint8_t DecodePiece(wchar_t first, wchar_t second)
{
    const int high = HexDigit(first);
    const int low = HexDigit(second);
    if (high >= 0 && low >= 0) return static_cast<uint8_t>(high << 4 | low);
    const wchar_t piece[3] = {first, second, L'\0'};
    return static_cast<uint8_t>(wcstol(piece, nullptr, 16));
}

}  // namespace

bool EncodeRequest(uint32_t count, std::initializer_list<const uint8_t*> columns, BstrHolder& text)
{
    const uint64_t chars = RequestChars(count, columns.size());
    if (!FitsBstr(chars)) return false;
    text = BstrHolder::WithLength(static_cast<size_t>(chars));
    wchar_t* out = text.Get();
    for (uint32_t i = 0; i < count; ++i) {
        for (const uint8_t* column : columns) {
            *out++ = kHexDigits[column[i] >> 4];
            *out++ = kHexDigits[column[i] & 0xF];
        }
    }
    return true;
}

bool DecodeResult(std::wstring_view text, uint32_t count, uint8_t* data)
{
    if (text.size() / 2 < count) return false;
    for (size_t i = 0; i < count; ++i) data[i] = DecodePiece(text[2 * i], text[2 * i + 1]);
    return true;
}
