// Opening the board velmd reads: the simulated firmware for --simulate
// (velmsim.dll beside velmd, or in a kit's sim\), the profile that names
// its sensors, and the library's connection.  All of it before anything
// listens, so a person learns what is wrong from the exit.
#pragma once

#include "board/board_profile.h"
#include "options.h"
#include "wide_text.h"

#include <optional>
#include <string>

struct Board {
    velmsim::BoardProfile profile;
    bool simulated = false;
};

struct BoardOpening {
    std::optional<Board> board;
    VelmdExit status = kExitOk;
    std::string problem;  // what a person can act on, when there is no board
};

BoardOpening OpenBoard(const VelmdOptions& options);

// A profile from a file; the problem (path, line, column) when it is none.
velmsim::ProfileLoad LoadProfileFile(const std::string& path);
