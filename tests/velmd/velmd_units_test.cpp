// velmd's parts on their own: the options and the command lines made of
// them, the history ring, the names the sensors get, the metrics of a read
// that failed.
#include "command_line.h"
#include "metrics.h"
#include "options.h"
#include "velmd_client.h"
#include "wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cmath>
#include <filesystem>

TEST(VelmdOptions, BadOptionsAreNamedBeforeAnythingStarts)
{
    struct Case {
        std::vector<std::string> words;
        const char* problem;
    };
    // Each problem is a part of the expected message, so the wording around it may change. Several
    // cases sit just past an edge: port 65536 is one above the highest, "[::1:9723" lacks its
    // closing bracket, and 10 is below the smallest history of 60. The forms with an equals sign
    // check that a value can be attached to an option, and that --simulate takes none.
    const Case cases[] = {
        {{"run"}, "a real board needs --profile FILE"},
        {{"run", "--simulate", "--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"walk", "--simulate"}, "unknown command \"walk\""},
        {{"run", "--simulate", "--profile", "board.json"}, "exclude each other"},
        {{"run", "--simulate", "--listen"}, "--listen needs a value"},
        {{"run", "--simulate", "--listen", "9723"}, "--listen takes ADDRESS:PORT"},
        {{"run", "--simulate", "--listen", "127.0.0.1:65536"}, "--listen takes ADDRESS:PORT"},
        {{"run", "--simulate", "--listen", "[::1:9723"}, "--listen takes ADDRESS:PORT"},
        {{"run", "--simulate", "--min-interval", "-1"}, "--min-interval takes seconds from 0 to 3600, not \"-1\""},
        {{"run", "--simulate", "--read-timeout=soon"}, "--read-timeout takes seconds"},
        {{"run", "--simulate", "--history", "10"}, "--history takes seconds from 60 to 86400"},
        {{"run", "--simulate=yes"}, "unknown option \"--simulate\""},
        {{"run", "--simulate", "run"}, "unknown command \"run\""},
    };
    for (const Case& c : cases) {
        try {
            ParseVelmdOptions(c.words);
            // Reached when the parser accepts the words; the failure is recorded and the loop goes
            // on with the next case.
            ADD_FAILURE() << c.problem << ": accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
    }
}

// A round trip: words are parsed, written out by OptionWords and parsed again. An option that
// OptionWords forgets or writes in a form the parser misreads would otherwise get lost between
// installing the service and starting it.
TEST(VelmdOptions, TheWordsOfOptionsGiveThemAgain)
{
    const std::vector<std::vector<std::string>> cases = {
        {"install", "--simulate"},
        {"install", "--profile", "C:\\boards\\my board.json", "--listen", "[::1]:8080", "--min-interval", "2.5"},
        {"install", "--simulate", "--listen=0.0.0.0:9723", "--allow-remote", "--history", "7200", "--log", "v.log",
         "--read-timeout", "0.25", "--request-timeout", "3", "--idle-timeout", "60"},
    };
    for (const auto& words : cases) {
        const VelmdOptions options = ParseVelmdOptions(words);
        // OptionWords gives the options without the command, so one is put in front; the parser
        // expects it as the first word.
        std::vector<std::string> again = {"service"};
        for (const std::string& word : OptionWords(options)) again.push_back(word);
        const VelmdOptions parsed = ParseVelmdOptions(again);
        EXPECT_EQ(OptionWords(parsed), OptionWords(options)) << words[2];
        EXPECT_EQ(parsed.command, Command::Service);
    }
}

// What install hands the service, which starts in the system folder.
TEST(VelmdOptions, InstallHandsOnEveryPathAbsolute)
{
    const VelmdOptions given = ParseVelmdOptions({"install", "--profile", "board.json", "--log", "C:\\logs\\v.log",
                                                  "--control", "fans.json", "--token-file", "token"});
    const VelmdOptions absolute = WithAbsolutePaths(given);
    // The first pair is spelled out because the bare braces after it take their type from it.
    for (const auto& [path, end] :
         {std::pair{absolute.profile, "board.json"}, {absolute.control, "fans.json"}, {absolute.tokenFile, "token"}}) {
        // Stops before the dereferences below if a path was lost on the way.
        ASSERT_TRUE(path);
        EXPECT_TRUE(std::filesystem::path(WideOf(*path)).is_absolute()) << *path;
        // Making a path absolute may add a folder in front but must keep the file name at the end.
        EXPECT_TRUE(path->ends_with(end)) << *path;
    }
    EXPECT_EQ(absolute.log, "C:\\logs\\v.log") << "an absolute path stays as it is";
}

// The service's and the control child's command lines: each word comes back
// whole, a folder's trailing backslash and quotes inside a word included.
TEST(VelmdOptions, QuotedWordsAreReadBackAsTheyWere)
{
    // The words are chosen for the rules of CommandLineToArgvW. A word with a space needs quotes,
    // and then a backslash at its end must be doubled, or it would escape the closing quote and
    // swallow the next word. The empty word must be written as a pair of quotes, or it would
    // vanish and seven words come back instead of eight. The program name stands first because
    // Windows reads the first word by simpler rules.
    const std::vector<std::wstring> words = {L"velmd.exe",  L"run",    L"C:\\logs\\", L"C:\\my logs\\",
                                             L"say \"hi\"", L"a\\\"b", L"",           L"tab\there"};
    std::wstring line;
    for (const std::wstring& word : words) line += (line.empty() ? L"" : L" ") + QuotedArgument(word);
    int count = 0;
    wchar_t** read = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_TRUE(read);
    // The comparison copies the words, so it has to come before the array is freed.
    EXPECT_EQ(std::vector<std::wstring>(read, read + count), words) << line.c_str();
    // CommandLineToArgvW returns the pointers and their text in one block, so one LocalFree
    // releases all of it.
    LocalFree(read);
}

TEST(VelmdHistory, KeepsTheLastReadingsOfItsCapacity)
{
    constexpr size_t kCapacity = 60, kSensors = 2;
    History history(kCapacity, kSensors);
    // Adds 100 readings, one a second, to a ring of 60, so seconds 0 to 39 are pushed out and 40
    // to 99 remain. The second sensor has no value in every tenth second, which includes second
    // 40, the oldest one left.
    for (int64_t second = 0; second < 100; ++second) {
        Reading reading;
        reading.unixMs = second * 1000;
        reading.values = {double(second), second % 10 ? std::optional<double>(1.5) : std::nullopt};
        history.Add(reading);
    }
    Reading sameSecond;
    // 99'500 ms falls in second 99, like the last reading of the loop, so the count stays at 60
    // and the oldest entry is not pushed out.
    sameSecond.unixMs = 99'500;
    sameSecond.values = {-1.0, 2.0};
    history.Add(sameSecond);
    const History::Series all = history.Since(0);
    ASSERT_EQ(all.unixMs.size(), kCapacity);
    EXPECT_EQ(all.unixMs.front(), 40'000);
    // The first index is the sensor and the second the reading, with the oldest in front.
    EXPECT_EQ(all.values[0].front(), 40.0);
    EXPECT_EQ(all.values[1].front(), std::nullopt) << "a value not read stays unknown";
    EXPECT_EQ(all.unixMs.back(), 99'500) << "a reading of the same second replaces the last";
    EXPECT_EQ(all.values[0].back(), -1.0);
    // The start is included: the readings at 90'000 to 98'000 ms make nine and the one at 99'500
    // ms is the tenth.
    EXPECT_EQ(history.Since(90'000).unixMs.size(), 10u);
}

TEST(VelmdSensorMap, NamesTheDefaultBoardsSensorsAsHwmonDoes)
{
    struct Expected {
        const char* label;
        const char* chip;
        const char* sensor;
    };
    // The order counts: temperatures, then fans, then voltages. Numbers run separately for each
    // chip and kind, so both chips have a temp1; temperatures and fans count from 1 and voltages
    // from 0, as in hwmon.
    const Expected expected[] = {
        {"system", "platform_velmhw_hwm", "temp1"},     {"CPU (Super I/O)", "platform_velmhw_hwm", "temp2"},
        {"CPU package", "platform_velmhw_ec", "temp1"}, {"chipset", "platform_velmhw_ec", "temp2"},
        {"VRM", "platform_velmhw_ec", "temp3"},         {"CPU fan", "platform_velmhw_ec", "fan1"},
        {"case fan", "platform_velmhw_ec", "fan2"},     {"Vcore", "platform_velmhw_hwm", "in0"},
        {"+3.3 V", "platform_velmhw_hwm", "in1"},
    };
    const SensorMap map = MapSensors(velmsim::DefaultBoardProfile());
    // An assertion, because the loop indexes expected by the map's size and would run past its end
    // if the map had more entries.
    ASSERT_EQ(map.sensors.size(), std::size(expected));
    for (size_t i = 0; i < map.sensors.size(); ++i) {
        EXPECT_EQ(map.sensors[i].label, expected[i].label);
        EXPECT_EQ(map.sensors[i].chip, expected[i].chip) << expected[i].label;
        EXPECT_EQ(map.sensors[i].sensor, expected[i].sensor) << expected[i].label;
    }
    ASSERT_EQ(map.bursts.size(), 2u);
    EXPECT_EQ(map.bursts[0].space, velmsim::LivingSpace::Hwm);
    // A burst covers the span from the lowest to the highest register its sensors use, both ends
    // included: 0x20 to 0x42 is 35 bytes, read in one call.
    EXPECT_EQ(map.bursts[0].first, 0x20);
    EXPECT_EQ(map.bursts[0].last, 0x42);
    EXPECT_EQ(map.bursts[1].first, 0x50);
    // A value of two bytes must lie in the burst with both of them; ending at 0x64 would cut off
    // the speed's low byte.
    EXPECT_EQ(map.bursts[1].last, 0x65) << "the case fan's speed, big-endian at 0x64-0x65";
}

TEST(VelmdSensorMap, PwmFollowsTheDutyOnNodeExportersScale)
{
    struct Case {
        unsigned dutyMin, dutyMax;
        bool inverted;
        velmsim::RawEncoding encoding;
        uint16_t raw;
        double pwm;
    };
    using velmsim::RawEncoding;
    // The duty's place between dutyMin and dutyMax is scaled to 0 to 255 and rounded: 40 of 0-100
    // gives 40 * 255 / 100 = 102, and 65 of 30-100 gives 35 / 70 * 255 = 127.5, so 128. Raw values
    // outside the range are held to its ends, as 140 gives 255 and 10 below a minimum of 30 gives
    // 0. An inverted duty counts from the other end, so raw 0 is full speed.
    const Case cases[] = {
        {0, 100, false, RawEncoding::Byte, 0, 0},
        {0, 100, false, RawEncoding::Byte, 100, 255},
        {0, 100, false, RawEncoding::Byte, 40, 102},
        {0, 100, false, RawEncoding::Byte, 140, 255},
        {0, 255, false, RawEncoding::Byte, 128, 128},
        {0, 255, true, RawEncoding::Byte, 0, 255},
        {0, 100, true, RawEncoding::Byte, 100, 0},
        {30, 100, false, RawEncoding::Byte, 30, 0},
        {30, 100, false, RawEncoding::Byte, 65, 128},
        {30, 100, false, RawEncoding::Byte, 10, 0},
        {0, 1000, false, RawEncoding::WordLittleEndian, 500, 128},
    };
    for (const Case& c : cases) {
        velmsim::Fan fan;
        fan.duty = {velmsim::LivingSpace::Ec, 0x60};
        fan.dutyMin = c.dutyMin, fan.dutyMax = c.dutyMax, fan.dutyInverted = c.inverted, fan.dutyEncoding = c.encoding;
        const PwmInfo pwm{"fan", "chip", "pwm1", fan};
        // Plays the register read: the low byte of raw at 0x60, the high byte at any other index.
        // For the little-endian case, 500 is 0x01F4, so 0xF4 comes from 0x60 and 0x01 from the
        // register after it.
        const auto value = PwmValue(pwm, [&](const velmsim::LivingRegister& at) {
            return std::optional<uint8_t>(uint8_t(at.index == 0x60 ? c.raw & 0xFF : c.raw >> 8));
        });
        EXPECT_EQ(value, c.pwm) << "raw " << c.raw << " of " << c.dutyMin << "-" << c.dutyMax
                                << (c.inverted ? " inverted" : "");
    }
}

TEST(VelmdMetrics, LabelsAreEscapedAndUnreadValuesLeftOut)
{
    velmsim::BoardProfile profile = velmsim::DefaultBoardProfile();
    // Holds a quote and a backslash, which would end or garble a label value in the metrics text
    // if they were written as they are.
    profile.temperatures[0].label = "CPU \"die\" \\ 1";
    const BoardReader reader(Board{profile, true});
    Reading reading;
    // The reading is filled in by hand, without a board read. Its values run parallel to the map's
    // sensors and its pwms to the map's pwms, so both take their sizes from the map.
    reading.values.assign(reader.map().sensors.size(), 40.0);
    // Index 1 is the second temperature, temp2 of the hardware monitor, which is the sample
    // missing below.
    reading.values[1] = std::nullopt;
    reading.pwms.assign(reader.map().pwms.size(), std::nullopt);
    reading.failedExports = {"burst_read_hwm"};
    const std::string text = MetricsText({reader, &reading, "", 1});
    EXPECT_NE(text.find("node_hwmon_sensor_label{chip=\"platform_velmhw_hwm\",label=\"CPU \\\"die\\\" \\\\ 1\","
                        "sensor=\"temp1\"} 1\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(MetricValue(text, "node_hwmon_temp_celsius{chip=\"platform_velmhw_hwm\",sensor=\"temp1\"}"), 40);
    EXPECT_EQ(MetricValue(text, "node_hwmon_temp_celsius{chip=\"platform_velmhw_hwm\",sensor=\"temp2\"}"), std::nullopt)
        << "a value not read is no sample";
    EXPECT_EQ(text.find("node_hwmon_pwm{"), std::string::npos) << "no duty read, no pwm sample";
    EXPECT_EQ(MetricValue(text, "velm_up"), 0) << "a burst failed";
}

TEST(VelmdMetrics, TheProfilesLimitsStandUnderHwmonsNames)
{
    velmsim::BoardProfile profile = velmsim::DefaultBoardProfile();
    // The limits stand in the order min, max, crit, as the checks below show: 80 comes out as the
    // max and 100 as the crit. An unset limit yields no line, rather than a 0 that would look like
    // a real limit.
    profile.temperatures[0].limits = {std::nullopt, 80.0, 100.0};
    profile.fans[0].limits = {300.0, std::nullopt, std::nullopt};
    const BoardReader reader(Board{profile, true});
    Reading reading;
    reading.values.assign(reader.map().sensors.size(), 40.0);
    reading.pwms.assign(reader.map().pwms.size(), std::nullopt);
    const std::string text = MetricsText({reader, &reading, "", 1});
    const std::string temp1 = "{chip=\"platform_velmhw_hwm\",sensor=\"temp1\"}";
    EXPECT_EQ(MetricValue(text, "node_hwmon_temp_max_celsius" + temp1), 80) << text;
    EXPECT_EQ(MetricValue(text, "node_hwmon_temp_crit_celsius" + temp1), 100) << text;
    EXPECT_EQ(MetricValue(text, "node_hwmon_temp_min_celsius" + temp1), std::nullopt) << "no min in the profile";
    // The first fan has just a minimum, and it appears under the chip and sensor name that the map
    // gives that fan.
    EXPECT_EQ(MetricValue(text, "node_hwmon_fan_min_rpm{chip=\"platform_velmhw_ec\",sensor=\"fan1\"}"), 300) << text;
}
