/*
 * Builds the expected dump text from a callback that gives each register's value. ModelTable feeds
 * it live values from the simulated board, so call it while the board still holds what velmctl
 * saw. Cells outside the range stay blank, which keeps the columns aligned.
 */
#include "velmctl/tables.h"

#include <cstdio>

namespace {

char AsciiOf(int value)
{
    if (value < 0) return 'X';
    if (value == 0 || value == 0xFF) return '.';
    if (value < 0x20 || value >= 0x7F) return '?';
    return static_cast<char>(value);
}

}  // namespace

std::string I2cdumpTable(uint32_t first, uint32_t last, unsigned addressDigits,
                         const std::function<int(uint32_t address)>& value)
{
    std::string table(addressDigits + 1, ' ');
    table += "  0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    // Starts at the row holding first: 0x1c to 0x32 gives rows 0x10, 0x20 and 0x30. The 64-bit
    // counter lets the loop end when last is 0xFFFFFFFF, where 32 bits would wrap to 0.
    for (uint64_t row = first & ~15u; row <= last; row += 16) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "%0*llx:", int(addressDigits), static_cast<unsigned long long>(row));
        table += piece;
        std::string ascii;
        for (unsigned column = 0; column < 16; ++column) {
            const uint64_t address = row + column;
            if (address < first || address > last) {
                table += "   ";
                ascii += ' ';
                continue;
            }
            const int v = value(static_cast<uint32_t>(address));
            if (v < 0)
                table += " XX";
            else {
                std::snprintf(piece, sizeof piece, " %02x", unsigned(v));
                table += piece;
            }
            ascii += AsciiOf(v);
        }
        table += "    " + ascii + "\n";
    }
    return table;
}

std::string ModelTable(VelmSimSpace space, uint32_t selector, uint32_t first, uint32_t last)
{
    return I2cdumpTable(first, last, 2, [&](uint32_t address) { return int(VelmSim_Peek(space, selector, address)); });
}
