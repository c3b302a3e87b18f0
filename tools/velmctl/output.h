// Text shapes velmctl prints: the 16 x 16 register table and JSON pieces.
#pragma once

#include "devices.h"

#include <string>
#include <string_view>

// i2cdump's layout: a heading of column digits, then "00: xx xx ..." rows.
std::wstring RegisterTable(const RegisterFile& data);

// A JSON string literal, quotes included.
std::wstring JsonString(std::wstring_view text);

std::wstring JsonBool(bool value);
