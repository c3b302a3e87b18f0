// What the velmd tests share: velmd in-process on the simulated board on a
// free loopback port, and an HTTP client for it (Boost.Beast's).
#pragma once

#include "velmd.h"

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// The simulated board's own profile, connected: what velmd --simulate reads.
Board SimulatedBoard();

// Options for a test server: the simulated board on 127.0.0.1, port 0 (one
// the system picks).
VelmdOptions TestOptions();

// velmd listening and serving; stopped when it goes.
struct TestServer {
    explicit TestServer(const VelmdOptions& options = TestOptions(), ReadingCache::ClockFunction clock = {},
                        bool sampling = false);
    std::unique_ptr<Velmd> velmd;
    uint16_t port = 0;
};

struct Reply {
    unsigned status = 0;  // 0: no answer (the connection closed first)
    std::map<std::string, std::string> headers;
    std::string body;
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

Reply Request(uint16_t port, const std::string& method, const std::string& target);
// Sends bytes as they are, then reads one response (or none before the
// server closes); pause between bytes sends them one at a time.
Reply SendRaw(uint16_t port, const std::string& bytes, std::chrono::milliseconds pause = {});

// The value of a sample line of the metrics text ("velm_up" or
// "name{labels}"); nothing when the text has no such line.
std::optional<double> MetricValue(const std::string& text, const std::string& sample);

// The board clock, for the minimum interval of a test's reads.
int64_t BoardClockMs();
