// Board profiles from files: VELMSIM_BOARD=FILE at the start and
// VelmSim_LoadBoard later.  A profile that cannot be read or parsed is
// reported and not used at all.
#pragma once

#include "board/board_profile.h"

#include <memory>
#include <string>

namespace velmsim {

struct BoardFileLoad {
    std::shared_ptr<const BoardProfile> profile;  // null when the file could not be used
    std::wstring problem;                         // why not, with path, line and column
};

BoardFileLoad LoadBoardFile(const std::wstring& path);

// VELMSIM_BOARD, when set; otherwise nothing and no problem.
BoardFileLoad LoadBoardFromEnvironment();

std::wstring WideOf(std::string_view utf8);

}  // namespace velmsim
