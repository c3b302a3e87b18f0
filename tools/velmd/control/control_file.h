// The control file (JSON, "velmd-control": 1): which fans velmd controls,
// from which temperatures, along which curve, with which limits and
// failsafe.  Read with the positioned JSON reader, checked against the board
// profile, so every mistake is told as FILE:LINE:COLUMN.  Portable.
#pragma once

#include "board/board_profile.h"
#include "board/json_document.h"
#include "control_loop.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmd {

constexpr int kControlFileVersion = 1;
constexpr uint64_t kControlFileMaxBytes = 64 << 10;

struct ControlFileLoad {
    std::optional<ControlSettings> settings;  // nothing when the text is no valid control file
    std::string problem;                      // "SOURCE:LINE:COLUMN: what is wrong", when it is not
};

// source names the text in a problem (a path).
ControlFileLoad ParseControlFile(std::string_view text, std::string_view source, const velmsim::BoardProfile& profile);
ControlFileLoad LoadControlFile(const std::filesystem::path& path, const velmsim::BoardProfile& profile);

// A curve, [[CELSIUS, DUTY], ...] with rising temperatures: of a control
// file, or of a request that steers one.  Throws velmsim::JsonMistake.
std::vector<CurvePoint> ReadCurve(const velmsim::JsonObjectReader& r, const velmsim::JsonValue& value);

}  // namespace velmd
