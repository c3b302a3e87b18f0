// The burst codec under the fuzzer: bytes encoded then decoded come back as
// they were, and any text decodes piece by piece as the standard conversion
// reads each piece, on the fast path (16-bit characters) and the plain one.
#include "operations/hex_codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

// Byte i as strtol with base 16 reads the piece at 2i on its own; a
// character beyond ASCII is none that it takes.
template <class Char>
std::vector<uint8_t> ConvertedPieces(std::basic_string_view<Char> text, uint32_t count)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        char piece[3] = {};
        for (int k = 0; k < 2; ++k) {
            const auto c = static_cast<std::make_unsigned_t<Char>>(text[2 * i + k]);
            piece[k] = c < 128 ? char(c) : '?';
        }
        bytes.push_back(static_cast<uint8_t>(std::strtol(piece, nullptr, 16)));
    }
    return bytes;
}

template <class Char>
void RoundTrip(const uint8_t* bytes, size_t size)
{
    const size_t columns = 2 + size % 2;  // a read's element or a write's
    const uint32_t count = static_cast<uint32_t>(size / columns);
    std::vector<const uint8_t*> starts;
    for (size_t c = 0; c < columns; ++c) starts.push_back(bytes + c * count);
    std::vector<Char> text(RequestChars(count, columns));
    if (columns == 2)
        HexCodec::Encode(count, {starts[0], starts[1]}, text.data());
    else
        HexCodec::Encode(count, {starts[0], starts[1], starts[2]}, text.data());

    std::vector<uint8_t> decoded(count * columns);
    Require(HexCodec::Decode(std::basic_string_view<Char>(text.data(), text.size()), count * uint32_t(columns),
                             decoded.data()));
    for (uint32_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < columns; ++c) Require(decoded[i * columns + c] == starts[c][i]);
    }
    for (Char c : text) Require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

// Characters at the edges of what a digit is, mostly digits, so that the
// fast path's blocks of eight pieces are met often.
constexpr char16_t kAlphabet[] = u"0123456789abcdefABCDEF0123456789abcdefABCDEF/:@`gG \t+-x\0\u00a0\u0130\u3000\uff10";

// The input as text of exactly its length, so that a read beyond it
// shows: either its 16-bit units as they are, or each byte a character of
// the alphabet.
template <class Char>
void DecodeAnyText(const uint8_t* bytes, size_t size, bool fromAlphabet)
{
    std::vector<Char> text(fromAlphabet ? size : size / sizeof(char16_t));
    for (size_t i = 0; i < text.size(); ++i) {
        uint16_t unit;
        if (fromAlphabet)
            unit = kAlphabet[bytes[i] % (std::size(kAlphabet) - 1)];
        else
            std::memcpy(&unit, bytes + 2 * i, 2);
        text[i] = Char(unit);
    }
    const std::basic_string_view<Char> view(text.data(), text.size());
    const uint32_t count = static_cast<uint32_t>(text.size() / 2);
    std::vector<uint8_t> data(count + 1, 0xA5);
    Require(HexCodec::Decode(view, count, data.data()));
    Require(data[count] == 0xA5);
    data.pop_back();
    Require(data == ConvertedPieces(view, count));
    // A count beyond the text is refused and leaves the data alone.
    std::vector<uint8_t> untouched(count + 1, 0x5A);
    Require(!HexCodec::Decode(view, count + 1, untouched.data()));
    Require(untouched == std::vector<uint8_t>(count + 1, 0x5A));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    RoundTrip<char16_t>(bytes, size);
    RoundTrip<char32_t>(bytes, size);
    for (bool fromAlphabet : {false, true}) {
        DecodeAnyText<char16_t>(bytes, size, fromAlphabet);
        DecodeAnyText<char32_t>(bytes, size, fromAlphabet);
    }
    return 0;
}
