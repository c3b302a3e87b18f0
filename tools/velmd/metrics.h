// GET /metrics: Prometheus' text format (version 0.0.4).  The board's
// readings under node_exporter's hwmon names and labels, so dashboards made
// for Linux machines show this board unchanged, and velmd's own health
// under velm_*.
#pragma once

#include "board_reader.h"

#include <string>
#include <utility>
#include <vector>

struct MetricsInput {
    const BoardReader& reader;
    const Reading* reading;  // null when there is none to show
    std::string problem;     // why velm_up is 0 without a reading (a read that hangs)
    uint64_t reads = 0;
};

std::string MetricsText(const MetricsInput& input);
// A label's value as the text format writes it: backslash, quote and line feed escaped.
std::string MetricsLabelValue(const std::string& value);

// The text format written family by family: HELP and TYPE, then its samples.
class MetricsWriter {
public:
    void Family(const std::string& name, const char* type, const std::string& help);
    void Sample(const std::string& name, const std::vector<std::pair<const char*, std::string>>& labels,
                const std::string& value);
    // The whole text, moved out: the writer is done with.
    std::string text() && { return std::move(text_); }

private:
    std::string text_;
};
std::string MetricsNumber(double value);

constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";
