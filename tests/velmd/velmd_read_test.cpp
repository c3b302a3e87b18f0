// velmd's reads of the simulated board: the bursts a read takes, reads
// shared within the minimum interval, a failed burst shown as no value, and
// a read that hangs answered with 503.
#include "velmd_client.h"
#include "velmsim.h"

#include <gtest/gtest.h>

namespace {

// The default board's sensors lie in bank 0 of the hardware monitor and of
// the embedded controller.
constexpr unsigned kDefaultBoardBursts = 2;

// Counts the simulator's method calls to one export; a null name counts them for all exports
// together. Callers compare two counts, so calls made earlier do not matter.
unsigned Calls(const wchar_t* name)
{
    return VelmSim_Calls(VELMSIM_EXEC_METHOD, name);
}

}  // namespace

TEST(VelmdRead, ReadsTheDefaultBoardWithOneBurstPerSpaceAndBank)
{
    TestServer server;
    // Taken after the server is up and before the request. The server is made with sampling off,
    // so the difference is what this one request caused.
    const unsigned before = Calls(nullptr), hwm = Calls(L"burst_read_hwm"), ec = Calls(L"burst_read_ec");
    const Reply reply = Request(server.port, "GET", "/metrics");
    ASSERT_EQ(reply.status, 200u) << reply.body;
    // The total is checked besides the two exports below, so an extra call to some other export
    // would be noticed.
    EXPECT_EQ(Calls(nullptr) - before, kDefaultBoardBursts);
    EXPECT_EQ(Calls(L"burst_read_hwm") - hwm, 1u);
    EXPECT_EQ(Calls(L"burst_read_ec") - ec, 1u);
    EXPECT_EQ(MetricValue(reply.body, "velm_library_calls_total{export=\"burst_read_hwm\"}"), 1);
    EXPECT_EQ(MetricValue(reply.body, "velm_up"), 1);
}

TEST(VelmdRead, ClientsWithinTheMinimumIntervalShareARead)
{
    VelmSim_FreezeClock(TRUE);
    TestServer server(TestOptions(), BoardClockMs);
    // Counts the cache's board reads, not the requests: it stays at 1 while clients are served
    // from a stored reading.
    const auto reads = [&] { return server.velmd->cache().Reads(); };
    for (const char* target : {"/metrics", "/api/sensors", "/metrics"})
        ASSERT_EQ(Request(server.port, "GET", target).status, 200u) << target;
    EXPECT_EQ(reads(), 1u) << "three requests at one board time";
    // The clock moves by hand, so the edge is exact: at 999 ms the stored reading still serves,
    // and one more millisecond makes 1000, at which the next request reads again.
    VelmSim_AdvanceClock(999);
    Request(server.port, "GET", "/metrics");
    EXPECT_EQ(reads(), 1u) << "within the 1 s interval";
    VelmSim_AdvanceClock(1);
    Request(server.port, "GET", "/metrics");
    EXPECT_EQ(reads(), 2u) << "after it";
}

// One burst fails and the other succeeds. The answer is still a 200 with the values that were
// read; the failure shows in velm_up, in the error counter and in the absence of the failed
// space's samples.
TEST(VelmdRead, AFailedBurstShowsNoValueOfItsSpace)
{
    TestServer server;
    ASSERT_TRUE(VelmSim_Inject(VELMSIM_EXEC_METHOD, L"burst_read_ec", VELMSIM_FAIL, 0, 0));
    const Reply metrics = Request(server.port, "GET", "/metrics");
    ASSERT_EQ(metrics.status, 200u);
    EXPECT_EQ(MetricValue(metrics.body, "velm_up"), 0);
    EXPECT_EQ(MetricValue(metrics.body, "velm_read_errors_total{export=\"burst_read_ec\"}"), 1);
    // The search text stops after the chip label, so a temperature of any sensor on that chip
    // would be found.
    EXPECT_EQ(metrics.body.find("node_hwmon_temp_celsius{chip=\"platform_velmhw_ec\""), std::string::npos)
        << metrics.body;
    EXPECT_EQ(metrics.body.find("node_hwmon_fan_rpm{"), std::string::npos) << "the fans' speeds are in the EC";
    // Checks that the sample is there, whatever its value: the hardware monitor's burst is not
    // lost with the other one.
    EXPECT_TRUE(MetricValue(metrics.body, "node_hwmon_temp_celsius{chip=\"platform_velmhw_hwm\",sensor=\"temp1\"}"));

    const Reply sensors = Request(server.port, "GET", "/api/sensors");
    const auto document = nlohmann::json::parse(sensors.body);
    EXPECT_FALSE(document["ok"].get<bool>());
    EXPECT_EQ(document["read"]["failed_exports"], nlohmann::json::array({"burst_read_ec"}));
    // Comparing the two conditions checks both directions: a sensor of the embedded controller
    // must be null, and a sensor of another chip must not be.
    for (const auto& sensor : document["sensors"])
        EXPECT_EQ(sensor["value"].is_null(), sensor["chip"] == "platform_velmhw_ec") << sensor.dump();
}

TEST(VelmdRead, AReadThatHangsIsAnswered503AndTheServerGoesOn)
{
    VelmdOptions options = TestOptions();
    // 200 ms is the 0.2 s that the problem text reports below.
    options.readTimeout = std::chrono::milliseconds(200);
    TestServer server(options);
    VelmSim_SetDelay(20'000'000);  // 20 s in every firmware call: far past the read time-out
    // The second request comes while the first read is still stuck in its 20 s call, so it too
    // must get its 503 after the time-out instead of waiting for that read to end.
    for (const char* when : {"the client whose read hangs", "a client after it"}) {
        const Reply metrics = Request(server.port, "GET", "/metrics");
        EXPECT_EQ(metrics.status, 503u) << when;
        EXPECT_NE(metrics.body.find("the board read has not returned within 0.2 s"), std::string::npos) << when;
        EXPECT_EQ(MetricValue(metrics.body, "velm_up"), 0) << when;
    }
    const Reply sensors = Request(server.port, "GET", "/api/sensors");
    EXPECT_EQ(sensors.status, 503u);
    EXPECT_EQ(nlohmann::json::parse(sensors.body)["problem"], "the board read has not returned within 0.2 s");
    EXPECT_EQ(Request(server.port, "GET", "/").status, 200u) << "the dashboard needs no read";
    // Taken back while the server still exists; its destructor runs at the closing brace, after
    // this line.
    VelmSim_SetDelay(0);
}
