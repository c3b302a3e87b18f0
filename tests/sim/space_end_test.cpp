// An access that would run past the end of a space is refused by the
// simulated firmware before anything is read or written; one that ends on
// the last register is served.
#include "velm_wmi.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

struct Edge {
    const char* what;
    std::function<bool()> call;
    VelmSimSpace space;
    std::vector<uint32_t> watched;  // registers a refused write must leave as they were
};

std::vector<uint64_t> Peek(const Edge& edge)
{
    std::vector<uint64_t> values;
    for (uint32_t a : edge.watched) values.push_back(VelmSim_Peek(edge.space, a, 0));
    return values;
}

TEST(SpaceEnd, AnAccessPastTheEndIsRefusedAndChangesNothing)
{
    uint32_t dword = 0;
    uint16_t word = 0;
    const Edge past[] = {
        {"read_mem 0xffffffff, 4", [&] { return read_mem(0xFFFFFFFF, 4, &dword); }, VELMSIM_MEM, {}},
        {"read_mem 0xfffffffe, 4", [&] { return read_mem(0xFFFFFFFE, 4, &dword); }, VELMSIM_MEM, {}},
        {"write_mem 0xfffffffe, 4",
         [] { return write_mem(0xFFFFFFFE, 4, 0x11223344); },
         VELMSIM_MEM,
         {0xFFFFFFFE, 0xFFFFFFFF, 0, 1}},
        {"write_mem 0xffffffff, 2", [] { return write_mem(0xFFFFFFFF, 2, 0x5566); }, VELMSIM_MEM, {0xFFFFFFFF, 0}},
        {"read_io_word 0xffff", [&] { return read_io_word(0xFFFF, &word); }, VELMSIM_IO, {}},
        {"write_io_dword 0xfffe",
         [] { return write_io_dword(0xFFFE, 0x778899AA); },
         VELMSIM_IO,
         {0xFFFE, 0xFFFF, 0, 1}},
    };
    for (const Edge& edge : past) {
        const std::vector<uint64_t> before = Peek(edge);
        EXPECT_FALSE(edge.call()) << edge.what;
        EXPECT_EQ(Peek(edge), before) << edge.what;
    }
    EXPECT_TRUE(read_mem(0xFFFFFFFC, 4, &dword)) << "ending on the last register";
    EXPECT_TRUE(write_io_dword(0xFFFC, 0x01020304));
    EXPECT_EQ(VelmSim_Peek(VELMSIM_IO, 0xFFFF, 0), 0x01u);
}

}  // namespace
