#include "operations/hex_text.h"

#include "wmi/last_status.h"

#include <cwchar>

namespace {

// A piece that is not two digits, converted on its own by the C runtime's
// wcstol, which also knows what counts as a blank beyond ASCII.
uint8_t ConvertPiece(wchar_t first, wchar_t second)
{
    const wchar_t piece[3] = {first, second, L'\0'};
    return static_cast<uint8_t>(wcstol(piece, nullptr, 16));
}

}  // namespace

bool EncodeRequest(uint32_t count, std::initializer_list<const uint8_t*> columns, BstrHolder& text)
{
    const uint64_t chars = RequestChars(count, columns.size());
    if (!FitsBstr(chars)) return Fail(VELM_WMI_STATUS_COUNT_TOO_LARGE);
    text = BstrHolder::WithLength(static_cast<size_t>(chars));
    HexCodec::Encode(count, columns, text.Get());
    return true;
}

bool DecodeResult(std::wstring_view text, uint32_t count, uint8_t* data)
{
    return HexCodec::Decode(text, count, data, ConvertPiece) || Fail(VELM_WMI_STATUS_BAD_OUTPUT);
}
