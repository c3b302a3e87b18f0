// The texts of a burst: two lower-case hexadecimal digits a byte, the
// elements one after another without separator.
#pragma once

#include "wmi/holders.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// Characters of a request of count elements of bytesPerElement bytes each.
constexpr uint64_t RequestChars(uint32_t count, size_t bytesPerElement)
{
    return uint64_t{count} * 2 * bytesPerElement;
}

// The request text straight into a BSTR of its exact size; element i is the
// i-th byte of each column. False, and nothing allocated, when the text would
// not fit one BSTR.
bool EncodeRequest(uint32_t count, std::initializer_list<const uint8_t*> columns, BstrHolder& text);

// Byte i from the characters 2i and 2i+1 of text, as wcstol with base 16
// reads such a piece. False, and data untouched, when text is too short.
bool DecodeResult(std::wstring_view text, uint32_t count, uint8_t* data);
