// Fan control over HTTP: GET /api/fans always; the steering (PUT
// /api/fans/duty, PUT /api/fans/curve) only when velmd was given a token,
// and then only for requests that carry it ("Authorization: Bearer TOKEN"):
// read-only stays the default.
#pragma once

#include "control_loop.h"
#include "routes.h"

#include <optional>
#include <string>

namespace velmd {

struct FanRouteState {
    ControlLoop& loop;
    unsigned handBacks = 0;  // the supervisor's, before this child
    bool dryRun = false;
    std::optional<std::string> token;  // nothing: no steering at all
};

void AddFanRoutes(Router& router, const FanRouteState& state);

// The token of a --token-file: its first line without surrounding blanks;
// nothing, with why, when the file cannot be read or holds none.
struct TokenLoad {
    std::optional<std::string> token;
    std::string problem;
};
TokenLoad LoadToken(const std::string& path);

}  // namespace velmd
