/*
 * Starts velmd inside the test process on the simulated board and talks HTTP to it over loopback.
 * A TestServer listens, then starts, and the port it ends up with is what a test passes to Request
 * or SendRaw. Both open a fresh connection, send, and read one response through ReadReply.
 * MetricValue picks single values out of a metrics body, and BoardClockMs lets a test run the
 * reading cache on the simulator's clock.
 */
#include "velmd_client.h"

#include "velm_wmi.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sstream>
#include <thread>
#include <utility>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

Board SimulatedBoard()
{
    // The first call, without a buffer, gives the length; the extra byte leaves room for a
    // terminator, which the resize to the second call's result cuts off again.
    std::string json(VelmSim_BoardProfile(nullptr, 0) + 1, '\0');
    json.resize(VelmSim_BoardProfile(json.data(), json.size()));
    velmsim::ProfileLoad load = velmsim::ParseBoardProfile(json, "the simulated board");
    EXPECT_TRUE(load.profile) << load.problem;
    EXPECT_TRUE(IsSupportVELMWMI());
    // EXPECT does not end the function, so a profile that failed to parse still needs a value to
    // return here.
    return {load.profile.value_or(velmsim::BoardProfile{}), true};
}

VelmdOptions TestOptions()
{
    VelmdOptions options;
    options.simulate = true;
    options.listen = {"127.0.0.1", 0};
    return options;
}

TestServer::TestServer(const VelmdOptions& options, ReadingCache::ClockFunction clock, bool sampling)
    : velmd(std::make_unique<Velmd>(SimulatedBoard(), options, std::move(clock), sampling))
{
    const std::string problem = velmd->Listen();
    EXPECT_EQ(problem, "");
    velmd->Start();
    // Asked for after Listen: with port 0 the system picks the number when the socket is bound.
    port = velmd->Port();
}

namespace {

Reply ReadReply(tcp::socket& socket, bool head = false)
{
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A HEAD response may announce a Content-Length but carries no body; without skip the parser
    // would wait for those bytes.
    parser.skip(head);
    parser.body_limit(64 * 1024 * 1024);
    beast::error_code error;
    http::read(socket, buffer, parser, error);
    // A close or a malformed response alike becomes the default Reply, whose status is 0, so
    // callers can test for a dropped connection without catching anything.
    if (error) return {};
    Reply reply;
    reply.status = parser.get().result_int();
    for (const auto& field : parser.get()) reply.headers[std::string(field.name_string())] = std::string(field.value());
    reply.body = parser.get().body();
    return reply;
}

tcp::socket Connect(net::io_context& io, uint16_t port)
{
    tcp::socket socket(io);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    return socket;
}

}  // namespace

Reply Request(uint16_t port, const std::string& method, const std::string& target)
{
    net::io_context io;
    tcp::socket socket = Connect(io, port);
    http::request<http::empty_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(socket, request);
    return ReadReply(socket, method == "HEAD");
}

Reply SendRaw(uint16_t port, const std::string& bytes, std::chrono::milliseconds pause)
{
    net::io_context io;
    tcp::socket socket = Connect(io, port);
    beast::error_code error;
    if (pause.count() == 0) {
        net::write(socket, net::buffer(bytes), error);
    } else {
        for (const char c : bytes) {
            if (net::write(socket, net::buffer(&c, 1), error), error) break;
            std::this_thread::sleep_for(pause);
        }
    }
    return ReadReply(socket);
}

std::optional<double> MetricValue(const std::string& text, const std::string& sample)
{
    std::istringstream lines(text);
    // The space after the name keeps a longer name with the same start from matching: "velm_up"
    // finds "velm_up 1" but not "velm_uptime 5".
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(sample + " ")) return std::stod(line.substr(sample.size() + 1));
    return std::nullopt;
}

int64_t BoardClockMs()
{
    return int64_t(VelmSim_ClockMs());
}
