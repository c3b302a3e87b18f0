// The board profile velmctl names registers by: --profile FILE (a map of a
// real or simulated board), or the simulated board's own profile.
#pragma once

#include "board/board_profile.h"
#include "board/sensor_values.h"
#include "session.h"
#include "spaces.h"
#include "wide_text.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BoardMap {
    velmsim::BoardProfile profile;
    bool simulated;  // the simulated board's own profile, not a file's
};

// After Connect.  Nothing when there is no profile to use, with the reason
// on stderr; status then tells the exit status.
std::optional<BoardMap> LoadBoardMap(Session& session, int& status);

// A profile from a file; the problem (path, line, column) when it is none.
velmsim::ProfileLoad LoadProfileFile(const std::wstring& path);

// The registers of the groups, one burst each; what could not be read
// answers nothing.
velmsim::RegisterBytes ReadRegisterGroups(Session& session, std::vector<velmsim::RegisterGroup> groups);

// What each register of bank 0 of a space is, by the profile: "CPU fan speed".
std::map<uint32_t, std::wstring> RegisterLabels(const velmsim::BoardProfile& profile, velmsim::LivingSpace space);
