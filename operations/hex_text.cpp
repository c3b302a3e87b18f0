#include "operations/hex_text.h"

#include "wmi/last_status.h"

#include <cwchar>

namespace {

// A piece that is not two digits, converted on its own by the C runtime's
// wcstol, which also knows what counts as a blank beyond ASCII.
uint8_t ConvertPiece(wchar_t high, wchar_t low)
{
    const wchar_t piece[3] = {high, low, L'\0'};
    return static_cast<uint8_t>(wcstol(piece, nullptr, 16));
}

}  // namespace

BstrHolder EncodeRequest(uint32_t count, std::initializer_list<const uint8_t*> columns)
{
    BstrHolder text = BstrHolder::WithLength(static_cast<size_t>(RequestChars(count, columns.size())));
    HexCodec::Encode(count, columns, text.Get());
    return text;
}

bool DecodeResult(std::wstring_view text, uint32_t count, uint8_t* data)
{
    return HexCodec::Decode(text, count, data, ConvertPiece) || Fail(VELM_WMI_STATUS_BAD_OUTPUT);
}
