// The text of a VELMSIM_STATE file: a board written and read back.  Needs
// no Windows header (the file and its lock are state_file.cpp's), so the
// reader and writer build and are fuzzed natively.
//
// One item a line, words apart by blanks; each kind of line is a row of
// one table, read and written by that row:
//   velmsim-state 2                  first line: format and version
//   generation N                     one more at every save, up to 2^53
//   seed N                           the board's seed, up to 2^32-1
//   clock-ms N                       board time, up to where it ends
//   saved-at N                       when: ms since 1601 (UTC); the board
//                                    lives on in real time from then
//   board NAME HASH                  the board profile the board was made
//                                    from; another profile's is refused
//   ticks N                          board ticks done, up to clock-ms / 100
//   fan ROW RPM                      the fan's speed, by board row: 0-65535
//   temperature ROW CELSIUS          a sensor's temperature, by board row:
//                                    -273.15 to 1000 (board/ranges.h)
//   held hwm|ec INDEX                a bank-0 register a host wrote
//   reg SPACE A B VALUE              a register that differs from the initial
//                                    board; SPACE and A, B as VelmSim_Peek
//                                    takes them, each within its space
//   end                              last line: the file is whole
// N, ROW: decimal whole numbers without leading zeros, up to 2^53 unless
// noted; RPM, CELSIUS: finite decimals (digits, a point, an exponent);
// INDEX, A, B, VALUE: 0x and hex digits.  Every single line and every
// board row appears exactly once; any other line, number or word is an
// error naming the line, and so is a file without its end line.
#pragma once

#include "board/board_clock.h"
#include "board/living_board.h"
#include "board/spaces.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmsim {

constexpr uint64_t kMaxStateNumber = 1ull << 53;
static_assert(kEndOfBoardTimeMs <= kMaxStateNumber, "a board at the end of its time can be saved");
// A board's state is a few hundred bytes and a register a line (about 27
// bytes): room for 600,000 registers a host wrote, while the text, the
// board and the next save's text fit a 32-bit process many times over.
constexpr uint64_t kMaxStateFileBytes = 16ull << 20;

struct SavedRegister {
    SpaceId space;
    uint32_t a;
    uint32_t b;
    uint64_t value;
    bool operator==(const SavedRegister&) const = default;
};

// The board profile a file's board was made from: what tells it from other
// profiles, and how many board rows it has.
struct StateBoard {
    std::string name;
    uint64_t hash = 0;
    size_t fans = 0;
    size_t temperatures = 0;
    bool operator==(const StateBoard&) const = default;
};

// A board as its state file holds it.
struct BoardFile {
    StateBoard profile;
    uint64_t generation = 0;
    uint64_t clockMs = 0;
    uint64_t savedAtMs = 0;
    BoardState board;
    std::vector<SavedRegister> registers;
};

struct StateText {
    std::string text;
    std::string problem;  // empty: text is the file
};
// The file's text; a value its reader would refuse is a problem instead,
// so nothing is ever written that cannot be read back.
StateText WriteStateText(const BoardFile& file);

struct StateRead {
    BoardFile file;
    std::string problem;  // empty: file holds the board
};
// A file of a board made from another profile than this one is refused.
StateRead ReadStateText(std::string_view text, const StateBoard& profile);

}  // namespace velmsim
