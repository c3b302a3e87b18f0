// The hexadecimal texts of a burst: two lower-case digits a byte, the
// elements one after another without separator. Plain C++ without Windows,
// so that it is built and fuzzed natively too; the character type is the
// caller's (a BSTR's 16-bit wchar_t on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define VELM_HEX_SSE2 1
#endif

// Characters of a request of count elements of bytesPerElement bytes each.
constexpr uint64_t RequestChars(uint32_t count, size_t bytesPerElement)
{
    return uint64_t{count} * 2 * bytesPerElement;
}

namespace HexCodec {

namespace Detail {

template <class Char>
struct Digits {
    Char pair[2];
};

// Both digits of every byte, so that a byte costs one lookup and one store.
template <class Char>
constexpr std::array<Digits<Char>, 256> MakeDigitTable()
{
    constexpr char kHex[] = "0123456789abcdef";
    std::array<Digits<Char>, 256> table{};
    for (size_t b = 0; b < 256; ++b) table[b] = {{Char(kHex[b >> 4]), Char(kHex[b & 0xF])}};
    return table;
}
template <class Char>
inline constexpr std::array<Digits<Char>, 256> kDigitTable = MakeDigitTable<Char>();

// The value of each ASCII character as a hexadecimal digit, either case; -1
// for any other character.
constexpr std::array<int8_t, 128> MakeValueTable()
{
    std::array<int8_t, 128> table{};
    for (size_t c = 0; c < 128; ++c) {
        table[c] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                   : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                   : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                                          : int8_t(-1);
    }
    return table;
}
inline constexpr std::array<int8_t, 128> kValueTable = MakeValueTable();

template <class Char>
constexpr int DigitValue(Char c)
{
    const auto code = static_cast<std::make_unsigned_t<Char>>(c);
    return code < 128 ? kValueTable[code] : -1;
}

template <class Char>
constexpr bool IsBlank(Char c)
{
    return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
}

template <class Char>
inline void PutDigits(Char*& out, uint8_t byte)
{
    std::memcpy(out, &kDigitTable<Char>[byte], sizeof(Digits<Char>));
    out += 2;
}

// A write's elements, six characters each: the digit pairs of selector,
// index and value from the table, one store each, without the loop over
// the columns.
template <class Char>
inline void EncodeTriples(uint32_t count, const uint8_t* selectors, const uint8_t* indexes, const uint8_t* values,
                          Char* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        PutDigits(out, selectors[i]);
        PutDigits(out, indexes[i]);
        PutDigits(out, values[i]);
    }
}

template <class Char, class OtherPiece>
inline uint8_t DecodeScalar(const Char* piece, OtherPiece& otherPiece)
{
    const int high = DigitValue(piece[0]);
    const int low = DigitValue(piece[1]);
    return (high | low) >= 0 ? static_cast<uint8_t>(high << 4 | low) : otherPiece(piece[0], piece[1]);
}

#ifdef VELM_HEX_SSE2
// Sixteen bytes at a time where the processor has SSE2 (every x64 one; an
// x86 one is asked once).
inline bool HasSse2()
{
#ifdef __x86_64__
    return true;
#else
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return has;
#endif
}

// The lower-case ASCII digit of each nibble.
__attribute__((target("sse2"))) inline __m128i HexDigitsOf(__m128i nibbles)
{
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// 16-bit characters from 16 ASCII bytes, into out[0..15].
__attribute__((target("sse2"))) inline void StoreWide(__m128i ascii, void* out)
{
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(static_cast<__m128i*>(out), _mm_unpacklo_epi8(ascii, zero));
    _mm_storeu_si128(static_cast<__m128i*>(out) + 1, _mm_unpackhi_epi8(ascii, zero));
}

// Elements first..first+16k-1 of a read's request, 4 characters each;
// returns the first element left.
__attribute__((target("sse2"))) inline uint32_t EncodePairsSse2(uint32_t count, const uint8_t* a, const uint8_t* b,
                                                                char16_t* out)
{
    const __m128i low = _mm_set1_epi8(0x0F);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16, out += 64) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i xh = HexDigitsOf(_mm_and_si128(_mm_srli_epi16(x, 4), low));
        const __m128i xl = HexDigitsOf(_mm_and_si128(x, low));
        const __m128i yh = HexDigitsOf(_mm_and_si128(_mm_srli_epi16(y, 4), low));
        const __m128i yl = HexDigitsOf(_mm_and_si128(y, low));
        const __m128i xLow = _mm_unpacklo_epi8(xh, xl), xHigh = _mm_unpackhi_epi8(xh, xl);
        const __m128i yLow = _mm_unpacklo_epi8(yh, yl), yHigh = _mm_unpackhi_epi8(yh, yl);
        StoreWide(_mm_unpacklo_epi16(xLow, yLow), out);
        StoreWide(_mm_unpackhi_epi16(xLow, yLow), out + 16);
        StoreWide(_mm_unpacklo_epi16(xHigh, yHigh), out + 32);
        StoreWide(_mm_unpackhi_epi16(xHigh, yHigh), out + 48);
    }
    return i;
}

// Eight pieces of two 16-bit characters into out[0..7]; false, and nothing
// stored, unless all sixteen characters are hexadecimal digits.
__attribute__((target("sse2"))) inline bool DecodeEightSse2(const char16_t* in, uint8_t* out)
{
    // Characters above 0xFF saturate to 0xFF, which is no digit.
    const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)));
    const __m128i digit = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) return false;
    const __m128i values =
        _mm_or_si128(_mm_and_si128(isDigit, digit), _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a piece: the high digit in its low byte.
    const __m128i joined =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(values, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(joined, joined));
    return true;
}
#endif

}  // namespace Detail

// The request text of count elements into out, which holds
// RequestChars(count, columns.size()) characters: element i is byte i of
// each column in turn.  Two columns (a read's request) or three (a write's).
template <class Char>
void Encode(uint32_t count, std::initializer_list<const uint8_t*> columns, Char* out)
{
    const uint8_t* const* column = columns.begin();
    if (columns.size() == 2) {  // a read's request, the common case, without the inner loop
        uint32_t i = 0;
#ifdef VELM_HEX_SSE2
        if constexpr (sizeof(Char) == 2) {
            if (Detail::HasSse2()) {
                i = Detail::EncodePairsSse2(count, column[0], column[1], reinterpret_cast<char16_t*>(out));
                out += 4 * size_t{i};
            }
        }
#endif
        for (; i < count; ++i) {
            Detail::PutDigits(out, column[0][i]);
            Detail::PutDigits(out, column[1][i]);
        }
        return;
    }
    Detail::EncodeTriples(count, column[0], column[1], column[2], out);
}

// A two-character piece read as the standard conversion wcstol with base 16
// reads it on its own: blanks skipped, a sign taken, digits of either case
// up to the first other character, 0 without a digit; the low 8 bits kept.
// Only ASCII characters are blanks, signs or digits here.
template <class Char>
constexpr uint8_t ReadPiece(Char high, Char low)
{
    const Char piece[2] = {high, low};
    size_t at = 0;
    while (at < 2 && Detail::IsBlank(piece[at])) ++at;
    const bool negative = at < 2 && piece[at] == Char('-');
    if (at < 2 && (piece[at] == Char('-') || piece[at] == Char('+'))) ++at;
    unsigned value = 0;
    for (; at < 2 && Detail::DigitValue(piece[at]) >= 0; ++at) value = value * 16 + Detail::DigitValue(piece[at]);
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

// Byte i from the characters 2i and 2i+1 of text. Two digits are decoded
// here; any other piece by otherPiece (ReadPiece's rules). False, and data
// untouched, when text is too short.
template <class Char, class OtherPiece = uint8_t (*)(Char, Char)>
bool Decode(std::basic_string_view<Char> text, uint32_t count, uint8_t* data, OtherPiece otherPiece = &ReadPiece<Char>)
{
    if (text.size() / 2 < count) return false;
    const Char* in = text.data();
    uint32_t i = 0;
#ifdef VELM_HEX_SSE2
    if constexpr (sizeof(Char) == 2) {
        if (Detail::HasSse2()) {
            for (; i + 8 <= count; i += 8, in += 16) {
                if (Detail::DecodeEightSse2(reinterpret_cast<const char16_t*>(in), data + i)) continue;
                for (uint32_t k = 0; k < 8; ++k) data[i + k] = Detail::DecodeScalar(in + 2 * k, otherPiece);
            }
        }
    }
#endif
    for (; i < count; ++i, in += 2) data[i] = Detail::DecodeScalar(in, otherPiece);
    return true;
}

}  // namespace HexCodec
