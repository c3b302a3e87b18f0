// The burst texts in BSTRs: the request encoded straight into the BSTR that
// the call sends, the result decoded straight from the one it returns.
#pragma once

#include "operations/hex_codec.h"
#include "wmi/holders.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

// The request text in a BSTR of its exact size; element i is the i-th byte
// of each column. The caller has made sure the text fits one BSTR.
BstrHolder EncodeRequest(uint32_t count, std::initializer_list<const uint8_t*> columns);

// Byte i from the characters 2i and 2i+1 of text, as wcstol with base 16
// reads such a piece. False, and data untouched, when text is too short.
bool DecodeResult(std::wstring_view text, uint32_t count, uint8_t* data);
