// velmctl's JSON output as a parser reads it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// One JSON document per line.
std::vector<nlohmann::json> JsonLines(const std::string& text);
