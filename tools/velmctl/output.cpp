#include "output.h"

#include "numbers.h"

namespace {

constexpr unsigned kColumns = 16;

std::wstring TwoHexDigits(unsigned value) { return Hex(value, 2).substr(2); }

}  // namespace

std::wstring RegisterTable(const RegisterFile& data)
{
    std::wstring table = L"   ";
    for (unsigned column = 0; column < kColumns; ++column) table += L"  " + Hex(column, 1).substr(2);
    table += L'\n';
    for (unsigned row = 0; row < kRegisterFileSize; row += kColumns) {
        table += TwoHexDigits(row) + L":";
        for (unsigned column = 0; column < kColumns; ++column) table += L' ' + TwoHexDigits(data[row + column]);
        table += L'\n';
    }
    return table;
}

std::wstring JsonString(std::wstring_view text)
{
    std::wstring json = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            json += L'\\';
            json += c;
        } else if (c < 0x20) {
            json += L"\\u00" + TwoHexDigits(c);
        } else {
            json += c;
        }
    }
    return json + L"\"";
}

std::wstring JsonBool(bool value) { return value ? L"true" : L"false"; }
