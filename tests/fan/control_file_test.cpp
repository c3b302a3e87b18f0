// The control file against the default board profile: a good file read
// whole, and each mistake told at its place.
#include "control_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default board with a restore duty for each fan: what hands it back.
const velmsim::BoardProfile& Board()
{
    // Built once, on the first call, and then shared by each Parse; the static keeps the returned
    // reference valid after the function ends.
    static const velmsim::BoardProfile board = [] {
        velmsim::BoardProfile b = velmsim::DefaultBoardProfile();
        // The restore duty is what makes a fan eligible for control. Without it the parser refuses
        // "CPU fan", as the last check of MistakesAtTheirPlace shows, so the other cases here
        // would stop at the fan's name.
        for (velmsim::Fan& fan : b.fans) {
            fan.restore = fan.initialDuty;
            fan.curve = velmsim::FirmwareCurve{0, {{30, 30}, {60, 100}}};
        }
        return b;
    }();
    return board;
}

// The name given here, "c.json", is what the expected messages start with, before line and column.
velmd::ControlFileLoad Parse(const std::string& text)
{
    return velmd::ParseControlFile(text, "c.json", Board());
}

// A fan object with the given members after a good start.
std::string File(const std::string& fanMembers)
{
    return "{\"velmd-control\": 1, \"fans\": [\n{\"fan\": \"CPU fan\", " + fanMembers + "}]}";
}

}  // namespace

TEST(ControlFile, ReadsEveryField)
{
    const velmd::ControlFileLoad load = Parse(R"({
  "velmd-control": 1, "interval_ms": 500,
  "fans": [
    {"fan": "case fan", "sources": ["system", "chipset"], "curve": [[30, 0], [40, 30], [70, 100]],
     "hysteresis": 3, "rise_rate": 15, "fall_rate": 4, "min_duty": 25, "start_duty": 60,
     "spin_up_seconds": 3, "max_duty": 90, "failsafe_duty": 95, "plausible": [-10, 110],
     "stuck_seconds": 120, "stall_seconds": 8},
    {"fan": "CPU fan", "source": "CPU package", "curve": [[50, 40]]}
  ]})");
    // Stops the test here when the file was refused, since the next line dereferences the
    // optional; the parser's own message is then printed.
    ASSERT_TRUE(load.settings) << load.problem;
    const velmd::ControlSettings& s = *load.settings;
    EXPECT_EQ(s.intervalMs, 500u);
    ASSERT_EQ(s.fans.size(), 2u);
    const velmd::ControlledFan& c = s.fans[0];
    EXPECT_EQ(c.fan, 1u) << "the case fan is the profile's second fan";
    // The names "system" and "chipset" come back as the numbers 0 and 3, so the settings no longer
    // carry the file's names.
    EXPECT_EQ(c.sources, (std::vector<size_t>{0, 3}));
    EXPECT_EQ(c.settings.curve.size(), 3u);
    EXPECT_DOUBLE_EQ(c.settings.hysteresisCelsius, 3);
    EXPECT_DOUBLE_EQ(c.settings.riseRate, 15);
    EXPECT_DOUBLE_EQ(c.settings.fallRate, 4);
    EXPECT_DOUBLE_EQ(c.settings.minDuty, 25);
    EXPECT_DOUBLE_EQ(c.settings.startDuty, 60);
    EXPECT_DOUBLE_EQ(c.settings.spinUpSeconds, 3);
    EXPECT_DOUBLE_EQ(c.settings.maxDuty, 90);
    EXPECT_DOUBLE_EQ(c.settings.failsafeDuty, 95);
    EXPECT_DOUBLE_EQ(c.settings.plausibleCelsius[1], 110);
    EXPECT_DOUBLE_EQ(c.settings.stuckSeconds, 120);
    EXPECT_DOUBLE_EQ(c.settings.stallSeconds, 8);
    // The second fan gives only its name, source and curve, so this value comes from the defaults
    // and not from the first fan's 95.
    EXPECT_DOUBLE_EQ(s.fans[1].settings.failsafeDuty, 100) << "the failsafe duty is full speed unless told";
}

TEST(ControlFile, MistakesAtTheirPlace)
{
    // A wrong value is told where that value stands: in the curve [[50, 30], [40, 60]] it is the
    // 40, at 2:58. An unknown key is told at the key itself (2:56). A mistake of the fan as a
    // whole, such as no source, two kinds of source or min_duty above max_duty, is told at the
    // object's opening brace, 2:1, and a fan named twice at the brace of its second object, 3:1.
    const struct {
        std::string text;
        // Rows that end after the column pin only the place and leave the wording free.
        std::string problem;  // the start of the message
    } cases[] = {
        {"{\"velmd-control\": 1, \"fans\": [}", "c.json:1:31: "},
        {"{\"velmd-control\": 2, \"fans\": []}", "c.json:1:19: the control file: velmd-control: this velmd reads"},
        {"{\"velmd-control\": 1, \"fans\": []}", "c.json:1:30: the control file: fans: at least one fan"},
        {"{\"velmd-control\": 1, \"interval_ms\": 20, \"fans\": []}", "c.json:1:37: "},
        {"{\"velmd-control\": 1, \"fans\": [{\"fan\": \"GPU fan\", \"source\": \"VRM\", \"curve\": [[1, 1]]}]}",
         "c.json:1:39: a fan: fan: the board profile has no fan \"GPU fan\""},
        {File("\"source\": \"GPU\", \"curve\": [[1, 1]]"),
         "c.json:2:30: a fan: source: the board profile has no temperature \"GPU\""},
        {File("\"curve\": [[1, 1]]"), "c.json:2:1: a fan: names its temperature as \"source\" or as \"sources\""},
        {File("\"source\": \"VRM\", \"sources\": [\"VRM\"], \"curve\": [[1, 1]]"),
         "c.json:2:1: a fan: names its temperature"},
        {File("\"source\": \"VRM\", \"curve\": []"), "c.json:2:46: a fan: curve: at least one point"},
        {File("\"source\": \"VRM\", \"curve\": [[50, 30], [40, 60]]"),
         "c.json:2:58: a fan: curve: the temperatures must rise"},
        {File("\"source\": \"VRM\", \"curve\": [[50, 130]]"), "c.json:2:52: "},
        {File("\"source\": \"VRM\", \"curve\": [[50]]"), "c.json:2:47: a fan: curve: a point is [CELSIUS, DUTY]"},
        {File("\"source\": \"VRM\", \"curve\": [[1, 1]], \"min_duty\": 60, \"max_duty\": 50"),
         "c.json:2:1: a fan: min_duty is above max_duty"},
        {File("\"source\": \"VRM\", \"curve\": [[1, 1]], \"failsafe_duty\": 101"), "c.json:2:73: "},
        {File("\"source\": \"VRM\", \"curve\": [[1, 1]], \"fall_rate\": 0"), "c.json:2:69: "},
        {File("\"source\": \"VRM\", \"curve\": [[1, 1]], \"hysteresys\": 2"), "c.json:2:56: "},
        {"{\"velmd-control\": 1, \"fans\": [\n{\"fan\": \"CPU fan\", \"source\": \"VRM\", \"curve\": [[1, 1]]},\n"
         "{\"fan\": \"CPU fan\", \"source\": \"VRM\", \"curve\": [[1, 1]]}]}",
         "c.json:3:1: the fan \"CPU fan\" is controlled twice"},
    };
    for (const auto& c : cases) {
        const velmd::ControlFileLoad load = Parse(c.text);
        EXPECT_FALSE(load.settings) << c.text;
        // Only as much of the message as the row gives is compared. A shorter or empty message is
        // taken whole by substr, so it fails the comparison instead of throwing.
        EXPECT_EQ(load.problem.substr(0, c.problem.size()), c.problem) << c.text;
    }
    // Goes past Parse to use the default profile as it is, without the restore duties Board adds.
    // The text is otherwise well formed, so the refusal comes from the profile, and it points at
    // the fan's name in column 9.
    const velmd::ControlFileLoad load = velmd::ParseControlFile(File("\"source\": \"VRM\", \"curve\": [[1, 1]]"),
                                                                "c.json", velmsim::DefaultBoardProfile());
    EXPECT_EQ(load.problem, "c.json:2:9: a fan: fan: the board profile gives \"CPU fan\" no automatic mode (a mode "
                            "register or a restore duty): it could not be handed back")
        << "a fan that could not be given back is not taken";
}
