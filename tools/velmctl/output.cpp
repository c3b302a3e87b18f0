/*
 * Shapes the text that commands print: a register table with optional change marks, and JSON built
 * as values and turned into text in one place. Names and text become UTF-8 as they enter a JSON
 * value, and JsonLine makes the finished line wide again. The functions return their result and
 * leave the printing to the caller.
 */
#include "output.h"

#include "numbers.h"
#include "wide_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned kColumns = 16;
constexpr wchar_t kColourSincePrevious[] = L"\x1b[1;31m";
constexpr wchar_t kColourSinceFirst[] = L"\x1b[33m";
constexpr wchar_t kColourOff[] = L"\x1b[0m";

std::wstring TwoHexDigits(unsigned value)
{
    // Hex puts 0x in front, which is cut off here; 5 becomes "05".
    return Hex(value, 2).substr(2);
}

// i2cdump's ASCII: dots for 0x00 and 0xff, ? for other unprintable bytes.
wchar_t AsciiOf(const std::optional<uint8_t>& value)
{
    if (!value) return L'X';
    if (*value == 0x00 || *value == 0xFF) return L'.';
    if (*value < 0x20 || *value >= 0x7F) return L'?';
    return static_cast<wchar_t>(*value);
}

// A cell takes three places on the screen with or without a mark, as the escape sequences have no
// width, so the columns stay aligned.
std::wstring Cell(const std::optional<uint8_t>& value, Mark mark, bool colour)
{
    const std::wstring digits = value ? TwoHexDigits(*value) : L"XX";
    if (mark == Mark::kNone) return L" " + digits;
    if (colour)
        return L" " + std::wstring(mark == Mark::kSincePrevious ? kColourSincePrevious : kColourSinceFirst) + digits +
               kColourOff;
    return (mark == Mark::kSincePrevious ? L"*" : L"+") + digits;
}

}  // namespace

std::wstring RegisterTable(uint32_t first, const Sample& sample, const TableStyle& style)
{
    // Computed in 64 bits so that a table reaching 0xffffffff does not wrap. The sample must hold
    // at least one register: with none, first 0 would make last the highest 64-bit number.
    const uint64_t last = uint64_t(first) + sample.size() - 1;
    std::wstring table(style.addressDigits + 1, L' ');
    for (unsigned column = 0; column < kColumns; ++column) table += L"  " + Hex(column, 1).substr(2);
    table += L"    0123456789abcdef\n";
    // Rounds down to a full row: first 0x25 starts the row 0x20, whose first five cells stay
    // blank.
    for (uint64_t row = first & ~uint64_t(kColumns - 1); row <= last; row += kColumns) {
        std::wstring ascii;
        table += Hex(row, style.addressDigits).substr(2) + L":";
        for (unsigned column = 0; column < kColumns; ++column) {
            const uint64_t address = row + column;
            if (address < first || address > last) {
                table += L"   ";
                ascii += L' ';
                continue;
            }
            // The marks share this index with the sample, so there must be as many of them.
            const size_t i = address - first;
            table += Cell(sample[i], style.marks ? (*style.marks)[i] : Mark::kNone, style.colour);
            ascii += AsciiOf(sample[i]);
        }
        table += L"    " + ascii + L'\n';
    }
    return table;
}

std::wstring JsonLine(const Json& value)
{
    // The default error handler would throw on invalid UTF-8; with replace, the line still comes
    // out.
    return WideOf(value.dump(-1, ' ', false, Json::error_handler_t::replace)) + L"\n";
}

Json JsonText(std::wstring_view text)
{
    return Utf8Of(text);
}

std::wstring JsonString(std::wstring_view text)
{
    // Going through JsonLine gives the same quoting and escapes as the other output; only its line
    // break has to go.
    std::wstring literal = JsonLine(JsonText(text));
    literal.pop_back();
    return literal;
}

std::wstring JsonBool(bool value)
{
    return value ? L"true" : L"false";
}

Json JsonSample(const Sample& sample)
{
    Json json = Json::array();
    for (const auto& value : sample) json.push_back(value ? Json(*value) : Json(nullptr));
    return json;
}

std::wstring UtcTimestamp()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t text[32];
    std::swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    return text;
}

Json JsonFields(const std::vector<Field>& fields, std::span<const uint32_t> numbers)
{
    Json json = Json::object();
    // The fields set the count: numbers must have at least as many entries, and further ones are
    // ignored.
    for (size_t i = 0; i < fields.size(); ++i) json[Utf8Of(fields[i].name)] = numbers[i];
    return json;
}

Json JsonSelectors(const SpaceRequest& request)
{
    return JsonFields(request.space->selectors, request.selectors);
}
