// velmd's HTTP server against bad and greedy clients: each bad request gets
// its answer (or is dropped) and the server answers the next client; HEAD,
// the connection limit, the dashboard's built-in files.
#include "velmd_client.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <regex>

namespace {

// The same 0 that a default Reply holds, which ReadReply returns when no complete response
// arrives.
constexpr unsigned kDropped = 0;  // no answer: the server closed the connection
// Has to equal the server's own limit: the test below fills exactly this many connections and
// expects the next one to be refused.
constexpr size_t kConnectionLimit = 64;

// Opens a new connection and makes the server render a full metrics page, so it shows that both
// the listener and the board read still work. The text in after names the case that came before in
// a failure message.
void ExpectServerAnswers(uint16_t port, const std::string& after)
{
    const Reply reply = Request(port, "GET", "/metrics");
    EXPECT_EQ(reply.status, 200u) << "after " << after;
    EXPECT_EQ(MetricValue(reply.body, "velm_up"), 1) << "after " << after;
}

}  // namespace

TEST(VelmdHttp, BadRequestsAreAnsweredAndTheServerGoesOn)
{
    struct Case {
        const char* name;
        std::string bytes;
        unsigned status;
    };
    using namespace std::string_literals;
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // The garbage bytes hold a NUL, so that literal needs the s suffix; as a plain C string it
    // would end at the NUL. The body case announces 100000 bytes and sends none, so the refusal
    // has to come from the header alone.
    const Case cases[] = {
        {"garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http\r\n\r\n"s, 400},
        {"a header past the limit", request + "X-Big: " + std::string(16 * 1024, 'a') + "\r\n\r\n", 400},
        {"a body past the limit", request + "Content-Length: 100000\r\n\r\n", 400},
        {"no method", " /metrics HTTP/1.1\r\n\r\n", 400},
        {"a wrong method", "DELETE /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
        {"a write to a read-only path", "PUT /api/sensors HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", 405},
        {"an unknown path", "GET /../../etc/passwd HTTP/1.1\r\n\r\n", 404},
        {"a history of no seconds", "GET /api/history?seconds=0 HTTP/1.1\r\n\r\n", 400},
        {"a history past the ring", "GET /api/history?seconds=3601 HTTP/1.1\r\n\r\n", 400},
        {"a history of words", "GET /api/history?seconds=ten HTTP/1.1\r\n\r\n", 400},
    };
    // One server takes all the cases in turn, so harm done by one request shows up in the check
    // right after it, under that request's name.
    TestServer server;
    for (const Case& c : cases) {
        const Reply reply = SendRaw(server.port, c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        ExpectServerAnswers(server.port, c.name);
    }
}

// Both time-outs are cut to half a second so that the test need not wait for the defaults. The
// first client keeps sending but never finishes its request; the second connects and sends
// nothing.
TEST(VelmdHttp, SlowAndSilentClientsAreDropped)
{
    VelmdOptions options = TestOptions();
    options.requestTimeout = std::chrono::milliseconds(500);
    options.idleTimeout = std::chrono::milliseconds(500);
    TestServer server(options);
    // The text never gets the blank line that ends a header, so the request stays incomplete
    // however much of it arrives, and the server has nothing it could answer.
    std::string slow = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 400; ++i) slow += "X-Slow: 1\r\n";
    // 20 s at this pace, were the client not dropped after half a second.
    EXPECT_EQ(SendRaw(server.port, slow, std::chrono::milliseconds(50)).status, kDropped) << "one byte at a time";
    ExpectServerAnswers(server.port, "a slow client");
    // Writing an empty string sends nothing, so SendRaw goes straight to reading and returns when
    // the server closes the connection.
    EXPECT_EQ(SendRaw(server.port, "").status, kDropped) << "a client that says nothing";
    ExpectServerAnswers(server.port, "a silent client");
}

TEST(VelmdHttp, ConnectionsPastTheLimitAreRefused)
{
    TestServer server;
    boost::asio::io_context io;
    // Keeps the sockets open; a socket that left the vector would close and give its place back.
    // They send nothing, so they count as connections without ever making a request.
    std::vector<boost::asio::ip::tcp::socket> idle;
    for (size_t i = 0; i < kConnectionLimit; ++i) {
        idle.emplace_back(io);
        idle.back().connect({boost::asio::ip::make_address("127.0.0.1"), server.port});
    }
    // With 64 places taken, this is connection 65. It gets a proper 503 response rather than a
    // bare close, which would have come back as status 0.
    EXPECT_EQ(Request(server.port, "GET", "/metrics").status, 503u) << "the connection past the limit";
    idle.clear();
    // The server closes its ends as it learns of the closes: ask until it has.
    unsigned status = 0;
    // An attempt made too early may be refused as well, so the status is asked for again, up to
    // 1000 times, and the loop ends at the first 200.
    for (int attempt = 0; attempt < 1000 && status != 200; ++attempt)
        status = Request(server.port, "GET", "/metrics").status;
    EXPECT_EQ(status, 200u) << "once the idle connections closed";
}

TEST(VelmdHttp, HeadAnswersAsGetWithoutTheBody)
{
    VelmSim_FreezeClock(TRUE);  // one reading for both, so both have one length
    // With the frozen board clock as the cache's clock, no time passes between GET and HEAD and
    // the second request is answered from the first one's reading.
    TestServer server(TestOptions(), BoardClockMs);
    // The targets cover the page, the two views of a reading, a built-in file and an unknown path,
    // so the rule is checked for an error answer too.
    for (const char* target : {"/", "/metrics", "/api/sensors", "/assets/uPlot.iife.min.js", "/nowhere"}) {
        const Reply get = Request(server.port, "GET", target), head = Request(server.port, "HEAD", target);
        EXPECT_EQ(head.status, get.status) << target;
        EXPECT_EQ(head.Header("Content-Type"), get.Header("Content-Type")) << target;
        // Compared with the bytes GET really delivered, not with its header, so a HEAD that
        // reports 0 for its own missing body fails here.
        EXPECT_EQ(head.Header("Content-Length"), std::to_string(get.body.size())) << target;
        EXPECT_EQ(head.body, "") << target;
    }
}

TEST(VelmdHttp, TheDashboardPageFindsEachOfItsFilesBuiltIn)
{
    TestServer server;
    const Reply page = Request(server.port, "GET", "/");
    ASSERT_EQ(page.status, 200u);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    // Matches src or href attributes that point below /assets/ and captures the path. The
    // backslash before the last quote keeps the group's closing parenthesis and that quote from
    // ending the raw string early; to the regex it is still a plain quote.
    const std::regex reference(R"((?:src|href)="(/assets/[^"]+)\")");
    std::vector<std::string> assets;
    for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), reference); it != std::sregex_iterator();
         ++it)
        assets.push_back((*it)[1]);
    EXPECT_EQ(assets.size(), 5u) << "uPlot's script and style, the dashboard's, fan control's script";
    for (const std::string& asset : assets) {
        const Reply file = Request(server.port, "GET", asset);
        EXPECT_EQ(file.status, 200u) << asset;
        // A file built in empty or cut to a stub would still be answered with 200, so its size is
        // checked too.
        EXPECT_GT(file.body.size(), 500u) << asset;
        const bool script = asset.ends_with(".js");
        EXPECT_EQ(file.Header("Content-Type"), script ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8")
            << asset;
    }
}
