#include "recording.h"

#include "output.h"

#include <filesystem>

std::wstring SampleLine(const SpaceRequest& request, uint64_t timeMs, const Sample& sample)
{
    return L"{\"recording\":" + std::to_wstring(kRecordingVersion) + L",\"time\":" + std::to_wstring(timeMs) +
           L",\"device\":" + JsonString(request.space->name) + L",\"selectors\":" + JsonSelectors(request) +
           L",\"first\":" + std::to_wstring(request.first) + L",\"values\":" + JsonSample(sample) + L"}";
}

Recording::Recording(const std::wstring& path) : file_(std::filesystem::path(path), std::ios::binary | std::ios::trunc)
{
}

void Recording::Write(const std::wstring& line)
{
    // The lines are ASCII: JSON escapes whatever is not.
    file_ << std::string(line.begin(), line.end()) << '\n';
    file_.flush();
}

bool Recording::Close()
{
    file_.close();
    return !file_.fail();
}
