/*
 * Converts between bytes and pairs of hex digits, and checks a whole request so that the unchecked
 * HexByte can then decode it.
 */
#include "wbem/burst_text.h"

namespace velmsim {

int HexValue(wchar_t digit)
{
    if (digit >= L'0' && digit <= L'9') return digit - L'0';
    if (digit >= L'a' && digit <= L'f') return digit - L'a' + 10;
    if (digit >= L'A' && digit <= L'F') return digit - L'A' + 10;
    return -1;
}

uint8_t HexByte(const wchar_t* digits)
{
    return uint8_t(HexValue(digits[0]) << 4 | HexValue(digits[1]));
}

void PutHexByte(wchar_t* out, uint8_t value)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    out[0] = kDigits[value >> 4];
    out[1] = kDigits[value & 15];
}

bool ValidBurst(std::wstring_view request, size_t elementChars, unsigned firstLimit)
{
    // Two digits are the least that hold the first byte HexByte reads below; an empty request
    // passes, being zero elements.
    if (elementChars < 2 || request.size() % elementChars != 0) return false;
    for (wchar_t c : request)
        if (HexValue(c) < 0) return false;
    for (size_t i = 0; i < request.size(); i += elementChars)
        if (HexByte(&request[i]) >= firstLimit) return false;
    return true;
}

}  // namespace velmsim
