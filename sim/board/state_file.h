// VELMSIM_STATE=FILE: the board kept in a file, so that processes one after
// another, or at once, see one board.  Every access to the model takes a
// lock on FILE.lock (waiting at most VELMSIM_STATE_LOCK_MS, 5000 by
// default), first takes in what another process saved since, and after a
// change saves the whole board (a temporary file, then replaced).  A write
// is durable or it fails: a save that fails undoes the write in this
// process, and a file that cannot be read or parsed is reported, never
// overwritten, and leaves this process a board of its own whose writes
// fail.  The text of the file is state_text.h's.
//
// VELMSIM_STATE_PARK=FILE, for tests: every save, holding the lock, creates
// FILE and waits until it is deleted, so that a test can act while a save
// is under way.
#pragma once

#include "board/register_model.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace velmsim {

class SharedState {
public:
    // Reads VELMSIM_STATE; without it the state does nothing.
    SharedState();
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    // Takes the file's lock and brings the model up to what the file holds,
    // if another process saved since (the first time: at activation).
    void Enter(Model& model);
    // Whether the call can go on: false when the lock was not had in time.
    bool Usable() const { return path_.empty() || broken_ || locked_; }
    // Whether a write now would last: no state file, or one this process
    // holds the lock of and could read.
    bool Durable() const { return path_.empty() || (locked_ && !broken_); }
    // Saves the model; false, with the problem said, when that failed (the
    // model is then taken in again from the file at the next enter).
    bool Save(const Model& model);
    // Releases the lock.
    void Leave();
    // What went wrong with the file, empty when nothing did.
    const std::wstring& Problem() const { return problem_; }

private:
    void Give(std::wstring problem);
    bool Lock();
    void Load(Model& model);
    bool Write(const std::string& text);
    void Park() const;

    std::wstring path_;
    std::wstring lockPath_;
    std::wstring parkPath_;
    unsigned lockWaitMs_;
    HANDLE lock_ = INVALID_HANDLE_VALUE;  // FILE.lock, open for the process's life
    bool locked_ = false;
    bool broken_ = false;   // the file could not be read: this process keeps its own board
    bool unsaved_ = false;  // a save failed: the model is to be taken in again
    uint64_t generation_ = 0;
    std::wstring problem_;
};

}  // namespace velmsim
