#include "operations/hex_text.h"

#include <atomic>
#include <cwchar>

namespace {

// The request of the last burst, kept for the next one of the same length:
// a host that polls the same registers then writes its request into memory
// in hand, not into fresh pages that the system first zero-fills (the cost
// of a large burst's request). One at a time, handed over atomically, so
// bursts on several threads need no lock; a longer one is not kept.
std::atomic<BSTR> spareRequest{nullptr};
constexpr size_t kLongestSpare = size_t{1} << 23;  // characters: 16 MB

BstrHolder RequestOfLength(size_t chars)
{
    BstrHolder spare = BstrHolder::Adopt(spareRequest.exchange(nullptr));
    if (spare.Get() && spare.View().size() == chars) return spare;
    return BstrHolder::WithLength(chars);  // the spare of another length goes
}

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
    if (!FitsBstr(chars)) return false;
    text = RequestOfLength(static_cast<size_t>(chars));
    HexCodec::Encode(count, columns, text.Get());
    return true;
}

bool DecodeResult(std::wstring_view text, uint32_t count, uint8_t* data)
{
    return HexCodec::Decode(text, count, data, ConvertPiece);
}

void RecycleRequest(BstrHolder text) noexcept
{
    if (!text.Get() || text.View().size() > kLongestSpare) return;
    BstrHolder::Adopt(spareRequest.exchange(text.Detach()));  // frees the spare it replaces
}
