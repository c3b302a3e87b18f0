// The burst codec on its own: the fast paths against the plain reading of
// the texts, at every position of a block.
#include "operations/hex_codec.h"
#include "operations/hex_text.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i as wcstol reads the piece at 2i on its own.
Bytes ConvertedPieces(const std::wstring& text)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const wchar_t piece[3] = {text[i], text[i + 1], L'\0'};
        bytes.push_back(static_cast<uint8_t>(wcstol(piece, nullptr, 16)));
    }
    return bytes;
}

}  // namespace

TEST(HexCodec, EveryByteIsTwoLowerCaseDigitsAtEveryPositionOfABlock)
{
    for (uint32_t count : {1u, 15u, 16u, 17u, 300u}) {
        Bytes first(count), second(count), third(count);
        for (uint32_t i = 0; i < count; ++i) {
            first[i] = static_cast<uint8_t>(i * 37 + 1);
            second[i] = static_cast<uint8_t>(255 - i);
            third[i] = static_cast<uint8_t>(i * 7);
        }
        for (bool write : {false, true}) {
            std::wstring expected;
            for (uint32_t i = 0; i < count; ++i) {
                wchar_t element[7];
                if (write)
                    swprintf(element, 7, L"%02x%02x%02x", first[i], second[i], third[i]);
                else
                    swprintf(element, 7, L"%02x%02x", first[i], second[i]);
                expected += element;
            }
            const BstrHolder text = write ? EncodeRequest(count, {first.data(), second.data(), third.data()})
                                          : EncodeRequest(count, {first.data(), second.data()});
            EXPECT_EQ(text.View(), expected) << count << (write ? " write" : " read");
        }
    }
}

// Odd pieces anywhere in a block of eight, beside valid ones of either case.
TEST(HexCodec, EveryPieceDecodesAsTheStandardConversionReadsIt)
{
    const std::wstring valid = L"00ff7FaBc0De1290";
    const std::wstring odd[] = {L"zz",
                                L"5z",
                                L" 5",
                                L"-1",
                                L"+f",
                                L"0x",
                                L"\x3000"
                                L"5",
                                L"5\x0100",
                                L"\xFF10"
                                L"1",
                                L"\x0130"
                                L"0",
                                L"g0",
                                L"G9",
                                L"/0",
                                L":0",
                                L"@0",
                                L"`0"};
    for (const std::wstring& piece : odd) {
        for (size_t at = 0; at < 9; ++at) {
            std::wstring text = valid + valid + L"a5";  // 17 pieces: two blocks and one beyond
            text.replace(2 * at, 2, piece);
            Bytes data(17);
            ASSERT_TRUE(DecodeResult(text, 17, data.data()));
            EXPECT_EQ(data, ConvertedPieces(text)) << "piece " << at;
        }
    }
}

// The portable rules, which the native build uses, are the C runtime's for
// every piece of two ASCII characters.
TEST(HexCodec, ThePortableRulesAreTheRuntimesForEveryAsciiPiece)
{
    for (wchar_t first = 0; first < 128; ++first) {
        for (wchar_t second = 0; second < 128; ++second) {
            const std::wstring piece{first, second};
            EXPECT_EQ(HexCodec::ReadPiece(piece[0], piece[1]), ConvertedPieces(piece)[0])
                << int(piece[0]) << " " << int(piece[1]);
        }
    }
}

TEST(HexCodec, ATextTooShortLeavesTheDataAlone)
{
    Bytes data{0x11, 0x22};
    EXPECT_FALSE(DecodeResult(L"abc", 2, data.data()));
    EXPECT_EQ(data, (Bytes{0x11, 0x22}));
}
