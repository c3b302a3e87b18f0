// VELMSIM_STATE=FILE: the board kept in a file, so that processes one after
// another, or at once, see one board.  Every access to the model takes a
// lock on FILE.lock, first takes in FILE whenever it is not the text this
// process read or wrote last, and after a change saves the whole board (a
// temporary file beside FILE's target, then replaced).  A write is durable
// or it fails: a save that fails undoes the write in this process, and a
// file that cannot be read or parsed is reported, never overwritten, and
// leaves this process a board of its own whose writes fail.  A lock file
// that cannot be made (a read-only folder) leaves FILE read without the
// lock and every write failing.  The text of the file is state_text.h's.
//
// VELMSIM_STATE_LOCK_MS: how long the lock is waited for, 0 to 600000 ms
// (5000 by default): after one wait in vain every later call tries the
// lock once and fails at once with the same reason, until it has the lock
// again, so that a command of many calls waits no longer than one.  Any
// other value fails every call, saying why.
//
// VELMSIM_STATE_PARK=FILE, for tests: every save, holding the lock, creates
// FILE and waits until it is deleted, so that a test can act while a save
// is under way.
#pragma once

#include "board/register_model.h"
#include "board/state_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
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
    // Whether the call can go on: false when the lock was not had in time,
    // or the environment is wrong.
    bool Usable() const { return path_.empty() || (settingsProblem_.empty() && (broken_ || locked_ || unlocked_)); }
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
    bool OpenLock();
    bool Lock();
    void Load(Model& model);
    bool Write(const std::string& text);
    void Park() const;
    // Counted up to where a file still takes it, then kept: which board
    // the file holds is told by its text, not by this number.
    uint64_t NextGeneration() const { return std::min(generation_ + 1, kMaxStateNumber); }

    std::wstring path_;
    std::wstring lockPath_;
    std::wstring parkPath_;
    unsigned lockWaitMs_ = 0;
    std::wstring settingsProblem_;        // a bad environment value: every call fails
    HANDLE lock_ = INVALID_HANDLE_VALUE;  // FILE.lock, open for the process's life
    bool locked_ = false;
    bool unlocked_ = false;            // no lock file could be made: FILE read as it is, writes fail
    bool broken_ = false;              // the file could not be read: this process keeps its own board
    bool unsaved_ = false;             // a save failed: the model is to be taken in again
    bool waitedInVain_ = false;        // the lock was waited for once, in vain
    std::wstring lockProblem_;         // why, said again by every later call that finds it held
    std::optional<std::string> seen_;  // the file's text as last read or written here
    uint64_t generation_ = 0;
    std::wstring problem_;
};

}  // namespace velmsim
