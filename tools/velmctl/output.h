// Text shapes velmctl prints: the 16-column register table, help columns and
// JSON pieces.
#pragma once

#include "spaces.h"

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

// How a monitor marks a register in its table.
enum class Mark { kNone, kSinceFirst, kSincePrevious };

struct TableStyle {
    unsigned addressDigits = 2;
    const std::vector<Mark>* marks = nullptr;  // one per register of the sample, or none
    bool colour = false;                       // marks as colours instead of characters
};

// i2cdump's layout: a heading of column digits, then "00: xx xx ..." rows
// with an ASCII column; the rows the sample touches, blanks outside it,
// XX where a register could not be read.  A mark stands in place of the
// blank before a value: * changed since the previous sample, + since the first.
std::wstring RegisterTable(uint32_t first, const Sample& sample, const TableStyle& style);

// velmctl's JSON output, built as nlohmann values in the order shown.
using Json = nlohmann::ordered_json;

// A value as one line of output: nlohmann's compact text, and a line break.
// Text that is not valid UTF-8 comes out with U+FFFD in its place.
std::wstring JsonLine(const Json& value);

// Wide text as a JSON string (UTF-8; a lone surrogate becomes U+FFFD).
Json JsonText(std::wstring_view text);

// A string literal and a truth value as JSON text, for output still put
// together piece by piece (sensors, fan).
std::wstring JsonString(std::wstring_view text);
std::wstring JsonBool(bool value);

// [38,45,null,...]: the unreadable registers as null.
Json JsonSample(const Sample& sample);

// The date and time now, UTC, as 2026-12-24T13:37:22Z.
std::wstring UtcTimestamp();

// {"INDEX":96} or {"HI":1,"LO":2}: each field's name with its number.
Json JsonFields(const std::vector<Field>& fields, std::span<const uint32_t> numbers);

// {"BANK":2}, {"BUS":0,"DEV":31,"FUNC":4} or {}.
Json JsonSelectors(const SpaceRequest& request);
