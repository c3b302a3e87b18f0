// Where the request length stops fitting one BSTR: the last count that fits
// and the first that does not, for reads and writes.
#include "operations/hex_text.h"
#include "operations/manager.h"
#include "wmi/holders.h"

#include <gtest/gtest.h>

TEST(RequestLength, TheLongestTextOneBstrHoldsIsTheLimit)
{
    struct Case {
        uint32_t count;
        size_t bytesPerElement;
        bool fits;
    };
    const Case cases[] = {
        {0, 2, true},
        {536'870'911, 2, true},   // a read of 2^31 - 4 characters
        {536'870'912, 2, false},  // 2^31
        {357'913'941, 3, true},   // a write of 2^31 - 2
        {357'913'942, 3, false},
        {715'827'883, 3, false},  // 2^32 + 2: cut to 32 bits it would be 2
        {UINT32_MAX, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitsBstr(RequestChars(c.count, c.bytesPerElement)), c.fits)
            << c.count << " elements of " << c.bytesPerElement << " bytes";
    }
}

TEST(RequestLength, ATooLongRequestIsRefusedBeforeAnythingIsAllocated)
{
    const uint8_t column[1] = {0xAB};
    EXPECT_FALSE(CheckedBurst<const uint8_t>::Of(column, column, 715'827'883, column));
    const auto burst = CheckedBurst<const uint8_t>::Of(column, column, 1, column);
    ASSERT_TRUE(burst);
    EXPECT_EQ(EncodeRequest(burst->count, {burst->selectors, burst->indexes, burst->data}).View(), L"ababab");
}
