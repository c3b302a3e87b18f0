// monitor --record: the samples as JSON lines, one line per sample, each
// complete in itself (so recordings of several spaces can be joined):
//   {"recording":1,"time":500,"board":"default","device":"hwm","selectors":{"BANK":0},"first":32,"values":[38,45,null]}
// recording: the format's version; time: milliseconds since the first
// sample; board: the board profile's name, when velmctl knows it (the
// simulated board's, or --profile's); device and selectors: the space as monitor names it; values: the
// registers from first on, null where a read failed.  --json prints the
// same lines.
#pragma once

#include "spaces.h"

#include <fstream>
#include <optional>
#include <string>

inline constexpr unsigned kRecordingVersion = 1;

// One sample as a line of UTF-8 JSON, without its line break; board: the
// board profile's name, when velmctl knows which board it reads.
std::string SampleLine(const SpaceRequest& request, uint64_t timeMs, const Sample& sample,
                       const std::optional<std::wstring>& board);

class Recording {
public:
    explicit Recording(const std::wstring& path);
    bool IsOpen() const { return file_.is_open(); }
    void Write(const std::string& line);
    // False when any line could not be written.
    bool Close();

private:
    std::ofstream file_;
};
