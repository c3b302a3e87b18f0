// VELMSIM_STATE=FILE: the board kept in a file, so that processes one after
// another, or at once, see one board.  Every access to the model takes a
// lock on FILE.lock, first takes in what another process saved since, and
// after a change saves the whole board (a temporary file, then replaced).
// A file that cannot be read or parsed is reported and never overwritten.
//
// The file is text, one item a line, numbers in 0x-hex unless noted:
//   velmsim-state 1                  first line: format and version
//   generation N                     decimal, one more at every save
//   seed N                           decimal, the board's seed
//   clock-ms N                       decimal, board time
//   saved-at N                       decimal, when: ms since 1601 (UTC); the
//                                    board lives on in real time from then
//   ticks N                          decimal, board ticks done
//   fan ROW RPM                      decimal; the fan's speed, by board row
//   temperature ROW CELSIUS          decimal; the sensor's temperature, by row
//   held hwm|ec INDEX                a bank-0 register a host wrote
//   reg SPACE A B VALUE              a register that differs from the initial
//                                    board; SPACE and A, B as VelmSim_Peek
//                                    takes them: io index-io mem pci msr
//                                    cpuid sio hwm ec
#pragma once

#include <windows.h>

#include <string>

#include "board/register_model.h"

namespace velmsim {

class SharedState {
public:
    // Reads VELMSIM_STATE; without it the state does nothing.
    SharedState();
    SharedState(const SharedState &) = delete;
    SharedState &operator=(const SharedState &) = delete;

    // Takes the file's lock and brings the model up to what the file holds,
    // if another process saved since (the first time: at activation).
    void enter(Model &model);
    // Saves the model when it changed, and releases the lock.
    void leave(const Model &model, bool changed);
    // What went wrong with the file, empty when nothing did.
    const std::wstring &problem() const { return problem_; }

private:
    void give(std::wstring problem);
    void load(Model &model);
    void save(const Model &model);

    std::wstring path_;
    HANDLE lock_ = INVALID_HANDLE_VALUE; // FILE.lock, open for the process's life
    bool locked_ = false;
    bool broken_ = false; // after a problem: this process keeps its own board
    uint64_t generation_ = 0;
    std::wstring problem_;
};

} // namespace velmsim
