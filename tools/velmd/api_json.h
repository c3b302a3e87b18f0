// The JSON API's documents, version 1 (docs/velmd.md describes them,
// docs/velmd-api.schema.json is their schema): GET /api/sensors and
// GET /api/history?seconds=N.
#pragma once

#include "board_reader.h"
#include "history.h"

#include <string>

constexpr int kApiVersion = 1;

// reading null: the document says why in "problem".  historySeconds: the
// most /api/history gives.
std::string SensorsJson(const BoardReader& reader, const Reading* reading, const std::string& problem,
                        size_t historySeconds);

std::string HistoryJson(const BoardReader& reader, const History::Series& series, unsigned seconds);
