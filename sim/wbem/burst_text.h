// The text of burst requests and answers: elements of hex digits, two a
// byte.  Needs no Windows header, so it builds and is fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmsim {

// 0-15, or -1 for a character that is no hex digit (either case).
int HexValue(wchar_t digit);
// The byte of the two hex digits at digits, which must be hex digits.
uint8_t HexByte(const wchar_t* digits);
// Writes value as two lower-case hex digits at out.
void PutHexByte(wchar_t* out, uint8_t value);

// Whether a burst request is well-formed: elements of elementChars hex
// digits whose first byte (bank or logical device) is below firstLimit.
// Checked whole before any access, so a refused burst changes nothing.
bool ValidBurst(std::wstring_view request, size_t elementChars, unsigned firstLimit);

}  // namespace velmsim
