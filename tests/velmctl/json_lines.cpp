/*
 * Parses text line by line; a line that is not valid JSON, even a blank one, throws.
 */
#include "velmctl/json_lines.h"

#include <sstream>

std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}
