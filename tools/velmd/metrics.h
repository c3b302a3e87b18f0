// GET /metrics: Prometheus' text format (version 0.0.4).  The board's
// readings under node_exporter's hwmon names and labels, so dashboards made
// for Linux machines show this board unchanged, and velmd's own health
// under velm_*.
#pragma once

#include "board_reader.h"

#include <string>

struct MetricsInput {
    const BoardReader& reader;
    const Reading* reading;  // null when there is none to show
    std::string problem;     // why velm_up is 0 without a reading (a read that hangs)
    uint64_t reads = 0;
};

std::string MetricsText(const MetricsInput& input);
// A label's value as the text format writes it: backslash, quote and line feed escaped.
std::string MetricsLabelValue(const std::string& value);

constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";
