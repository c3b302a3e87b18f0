/*
 * Turns a sample into a self-contained JSON line and appends lines to a file emptied on opening,
 * flushing after each so an interrupted recording keeps what was written.
 */
#include "recording.h"

#include "output.h"

#include <filesystem>

std::string SampleLine(const SpaceRequest& request, uint64_t timeMs, const Sample& sample,
                       const std::optional<std::wstring>& board)
{
    Json json = Json::object();
    json["recording"] = kRecordingVersion;
    json["time"] = timeMs;
    if (board) json["board"] = JsonText(*board);
    json["device"] = JsonText(request.space->name);
    json["selectors"] = JsonSelectors(request);
    json["first"] = request.first;
    json["values"] = JsonSample(sample);
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Recording::Recording(const std::wstring& path) : file_(std::filesystem::path(path), std::ios::binary | std::ios::trunc)
{
}

void Recording::Write(const std::string& line)
{
    file_ << line << '\n';
    file_.flush();
}

bool Recording::Close()
{
    file_.close();
    // Stream error bits stay set, so a failed open or an earlier failed Write still shows here.
    return !file_.fail();
}
