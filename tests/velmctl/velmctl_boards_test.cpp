// Boards as real ones are: every reading form through sensors (stopped fans
// too), limits and alarms, and fans that the firmware drives in automatic
// mode and velmctl hands back to it.
#include "velmctl/run_velmctl.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The shipped boards, copied beside the tests.
std::filesystem::path Board(const wchar_t* name)
{
    // Starts from the running executable's path, so the boards are found whatever the working
    // directory is.
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path() / L"boards" / name;
}

// Writes (index, value) pairs to embedded-controller bank 0, the registers that both maps below
// name with the space "ec".
void PokeEc(std::initializer_list<std::pair<uint32_t, uint32_t>> bytes)
{
    for (const auto& [index, value] : bytes) VelmSim_Poke(VELMSIM_EC, 0, index, value);
}

// A map of a real board (nothing simulated) with one sensor of each form.
constexpr const char* kFormsMap = R"json({"velmsim-board": 1, "name": "forms",
  "identification": {"maker": "Maker", "product": "Forms", "bios": "1.0"},
  "fans": [
    {"label": "rpm-le", "duty": {"space": "ec", "register": "0xf0", "initial": 0},
     "speed": [{"space": "ec", "register": "0x20", "encoding": "rpm-le"}], "rpm": [0, 5000], "lag": 1, "min": 500},
    {"label": "rpm-byte", "duty": {"space": "ec", "register": "0xf1", "initial": 0},
     "speed": [{"space": "ec", "register": "0x22", "encoding": "rpm-byte", "factor": 25}], "rpm": [0, 5000], "lag": 1},
    {"label": "period-be", "duty": {"space": "ec", "register": "0xf2", "initial": 0},
     "speed": [{"space": "ec", "register": "0x24", "encoding": "tachometer-be", "constant": 1350000}],
     "rpm": [0, 5000], "lag": 1},
    {"label": "stopped (all ones)", "duty": {"space": "ec", "register": "0xf3", "initial": 0},
     "speed": [{"space": "ec", "register": "0x26", "encoding": "tachometer-le", "constant": 1350000}],
     "rpm": [0, 5000], "lag": 1},
    {"label": "stopped (0)", "duty": {"space": "ec", "register": "0xf4", "initial": 0},
     "speed": [{"space": "ec", "register": "0x28", "encoding": "tachometer", "constant": 168750}],
     "rpm": [0, 5000], "lag": 1, "min": 300}],
  "temperatures": [
    {"label": "signed", "space": "ec", "register": "0x10", "signed": true, "celsius": 0, "fan": "rpm-le", "lag": 1},
    {"label": "fraction", "space": "ec", "register": "0x11", "fraction": {"space": "ec", "register": "0x12",
     "resolution": 0.5}, "celsius": 0, "fan": "rpm-le", "lag": 1, "max": 80, "crit": 100},
    {"label": "eighths", "space": "ec", "register": "0x13", "encoding": "word-le", "signed": true, "scale": 0.125,
     "celsius": 0, "fan": "rpm-le", "lag": 1},
    {"label": "compute", "space": "ec", "register": "0x15", "scale": 0.5, "offset": -10, "celsius": 0,
     "fan": ["rpm-le", "rpm-byte"], "lag": 1, "min": 50}],
  "voltages": [
    {"label": "millivolts", "space": "ec", "register": "0x30", "encoding": "word-le", "step": 0.001, "nominal": 12,
     "min": 10.8},
    {"label": "divided", "space": "ec", "register": "0x32", "step": 0.008, "divider": 12, "nominal": 12}]})json";

// Pokes raw register bytes, has velmctl decode them through the map, and compares the whole
// output, so order, padding, limits and alarms are all checked. Temperatures print first, then
// fans, then voltages, although the map lists its fans first.
TEST(VelmctlForms, EachFormShowsThroughSensorsWithItsLimits)
{
    VelmSim_Reset();
    const std::filesystem::path map = WriteFile("forms.json", kFormsMap);
    // Signed 0xF6 is -10. 101 plus the top bit of 0x80, worth 0.5, is 101.5, over its max of 80.
    // The little-endian word 0x0154 is 340, times 0.125 is 42.5. 100 * 0.5 - 10 is 40, under its
    // min of 50.
    PokeEc({{0x10, 0xF6}, {0x11, 101}, {0x12, 0x80}, {0x13, 0x54}, {0x14, 0x01}, {0x15, 100}});
    // All three running fans come to 2000 RPM: 0x07D0 is 2000 directly, 80 * 25 is 2000, and
    // 1350000 / 0x02A3 (675) is 2000. A count of 0xFFFF and a count of 0 both mean a stopped fan.
    // Only the last one has a min, so only it raises an alarm.
    PokeEc({{0x20, 0xD0}, {0x21, 0x07}, {0x22, 80}, {0x24, 0x02}, {0x25, 0xA3}, {0x26, 0xFF}, {0x27, 0xFF}, {0x28, 0}});
    // 0x2D1E is 11550 steps of 0.001 V, or 11.550 V, above the min of 10.8. 125 * 0.008 is 1 V at
    // the input, and the divider of 12 makes it 12 V.
    PokeEc({{0x30, 0x1E}, {0x31, 0x2D}, {0x32, 125}});
    const VelmctlRun run = Velmctl({L"--profile", map.wstring(), L"sensors"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "forms\nAdapter: VELMHW (WMI), Maker Forms\n"
                       "signed:              -10.0?C\n"
                       "fraction:            +101.5?C  (high = +80.0?C, crit = +100.0?C)  ALARM\n"
                       "eighths:             +42.5?C\n"
                       "compute:             +40.0?C  (low = +50.0?C)  ALARM\n"
                       "rpm-le:              2000 RPM  (min = 500 RPM)\n"
                       "rpm-byte:            2000 RPM\n"
                       "period-be:           2000 RPM\n"
                       "stopped (all ones):  0 RPM\n"
                       "stopped (0):         0 RPM  (min = 300 RPM)  ALARM\n"
                       "millivolts:          +11.550 V  (min = +10.800 V)\n"
                       "divided:             +12.000 V\n");

    const VelmctlRun inJson = Velmctl({L"--profile", map.wstring(), L"--json", L"sensors"});
    ASSERT_EQ(inJson.status, 0) << inJson.err;
    // Index 1 is "fraction", the second temperature in the map. It has two limits and is past only
    // one of them, which is enough for the alarm.
    const json fraction = json::parse(inJson.out)["sensors"][1];
    EXPECT_EQ(fraction["value"], 101.5);
    EXPECT_EQ(fraction["limits"], json({{"max", 80.0}, {"crit", 100.0}}));
    EXPECT_EQ(fraction["alarm"], true);
}

// The simulated board driven past a limit: a poked temperature.
TEST(VelmctlForms, ALimitCrossedOnTheSimulatedBoardIsAnAlarm)
{
    // The board's state outlives a velmctl run, so the poke between the two runs is what the
    // second one reads. The frozen clock keeps the simulation from moving the poked temperature in
    // the meantime.
    VelmSim_Reset();
    ASSERT_TRUE(VelmSim_LoadBoard(Board(L"example-desktop.json").wstring().c_str()));
    const VelmctlRun cool = Velmctl({L"--simulate", L"sensors"});
    EXPECT_TRUE(Contains(cool.out, "\nCPU:         +42.5?C  (high = +80.0?C, crit = +100.0?C)\n")) << cool.out;
    // 100 is over the high limit of 80 and exactly at crit, so the high limit alone accounts for
    // the alarm. This case does not settle whether reaching crit exactly counts.
    VelmSim_Poke(VELMSIM_HWM, 0, 0x20, 100);
    VelmSim_Poke(VELMSIM_HWM, 0, 0x21, 0);
    const VelmctlRun hot = Velmctl({L"--simulate", L"sensors"});
    EXPECT_TRUE(Contains(hot.out, "\nCPU:         +100.0?C  (high = +80.0?C, crit = +100.0?C)  ALARM\n")) << hot.out;
    // Puts the default board back, since a loaded one stays in the simulator after the test ends.
    VelmSim_Reset();
}

// Two fans the firmware drives along its curve from a still 50 °C: one by
// its mode register, one whose restore duty hands it back.
constexpr const char* kModesBoard = R"json({"velmsim-board": 1, "name": "modes",
  "identification": {"maker": "Maker", "product": "Modes", "bios": "1.0"},
  "fans": [
    {"label": "moded", "duty": {"space": "ec", "register": "0xd0", "initial": 50},
     "speed": [{"space": "ec", "register": "0xc0", "encoding": "rpm-be"}], "rpm": [0, 4000], "lag": 1,
     "mode": {"space": "ec", "register": "0xe0", "manual": 1, "automatic": 0},
     "curve": {"source": "hot", "points": [[40, 20], [60, 60]]}},
    {"label": "restored", "duty": {"space": "ec", "register": "0xd1", "max": 200, "inverted": true, "initial": 255,
                                   "restore": 255},
     "speed": [{"space": "ec", "register": "0xc2", "encoding": "rpm-be"}], "rpm": [0, 3000], "lag": 1,
     "curve": {"source": "hot", "points": [[40, 0], [60, 100]]}}],
  "temperatures": [{"label": "hot", "space": "ec", "register": "0xb0", "celsius": 50, "fan": "moded", "lag": 1}]})json";

// Pads both labels to the same 11 columns, the longer one, "restored:", plus two spaces.
std::string FanLines(const char* moded, const char* restored)
{
    return std::string("moded:     ") + moded + "\nrestored:  " + restored + "\n";
}

// Takes both fans from automatic to a manual duty and back, checking the speeds at each stage. The
// speeds tell who is in control: 1600 and 1500 RPM come from the curves, 4000 and 3000 from a full
// manual duty.
TEST(VelmctlFan, AFanHandedBackFollowsTheFirmwaresCurveAgain)
{
    VelmSim_Reset();
    ASSERT_TRUE(VelmSim_LoadBoard(WriteFile("modes.json", kModesBoard).wstring().c_str()));
    // 50 degrees is halfway between the curve points, so the curves give 40 % of 4000 and 50 % of
    // 3000 RPM. The duty shown is what the register holds, not what the curve asks for. For
    // "restored", 255 is the restore value, which is why it reads as automatic; on its inverted
    // scale up to 200 it counts as 0 %.
    EXPECT_EQ(Velmctl({L"--simulate", L"fan"}).out,
              FanLines("automatic, duty 50 (50 %), 1600 RPM", "automatic, duty 255 (0 %), 1500 RPM"))
        << "at 50 degrees the curves ask for 40 and 50 %";

    // Full speed is register value 100 for "moded" but 0 for the inverted "restored". As 0 is not
    // the restore value, that fan now reads as manual.
    for (const wchar_t* fan : {L"moded", L"restored"})
        ASSERT_EQ(Velmctl({L"--simulate", L"--yes", L"fan", fan, L"duty", L"100"}).status, 0) << fan;
    // The speeds follow only as the board's clock moves, so without this step the fans would not
    // have reached their new speeds.
    VelmSim_AdvanceClock(20000);
    EXPECT_EQ(Velmctl({L"--simulate", L"fan"}).out,
              FanLines("manual, duty 100 (100 %), 4000 RPM", "manual, duty 0 (100 %), 3000 RPM"));

    // The same command takes two routes: "moded" gets its mode register written, while "restored",
    // which has none, gets its restore duty. The two peeks below check one route each.
    for (const wchar_t* fan : {L"moded", L"restored"})
        ASSERT_EQ(Velmctl({L"--simulate", L"--yes", L"fan", fan, L"automatic"}).status, 0) << fan;
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0xe0), 0u) << "the mode register's automatic value";
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0xd1), 255u) << "the restore duty";
    VelmSim_AdvanceClock(20000);
    const VelmctlRun back = Velmctl({L"--simulate", L"--json", L"fan"});
    ASSERT_EQ(back.status, 0) << back.err;
    const json fans = json::parse(back.out)["fans"];
    // The duty register still holds the manual 100, yet the fan turns at 1600 RPM. That shows the
    // firmware's curve drives it again and the leftover duty has no effect.
    EXPECT_EQ(fans[0], json({{"label", "moded"},
                             {"automatic_mode", true},
                             {"mode", "automatic"},
                             {"duty", 100},
                             {"percent", 100},
                             {"rpm", 1600}}));
    EXPECT_EQ(fans[1]["mode"], "automatic");
    EXPECT_EQ(fans[1]["rpm"], 1500);
    VelmSim_Reset();
}

// Each case fails for a different reason: an unknown label, a mode the fan lacks, a percentage out
// of range, and an unknown action. All of them must exit with 2.
TEST(VelmctlFan, WhatAProfileCannotDoIsRefusedBeforeAnyWrite)
{
    VelmSim_Reset();
    ASSERT_TRUE(VelmSim_LoadBoard(WriteFile("modes.json", kModesBoard).wstring().c_str()));
    const struct {
        std::vector<std::wstring> args;
        const char* error;
    } cases[] = {
        {{L"fan", L"pump", L"automatic"}, "no fan labelled \"pump\" (its fans: \"moded\", \"restored\")"},
        {{L"fan", L"restored", L"manual"}, "fan \"restored\" has no mode register: a duty puts it in manual mode"},
        {{L"fan", L"moded", L"duty", L"101"}, "a duty is a percent of full speed from 0 to 100, not \"101\""},
        {{L"fan", L"moded", L"fast"}, "usage: velmctl fan [LABEL [manual | automatic | duty PERCENT]]"},
    };
    for (const auto& c : cases) {
        // With --yes there is no confirmation to decline, so a refusal can only come from checking
        // the arguments.
        const VelmctlRun run = Velmctl(Prefixed({L"--simulate", L"--yes"}, c.args));
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    }
    // 0 is the automatic value. Had the case with duty 101 got as far as taking manual control,
    // this register would hold 1.
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0xe0), 0u) << "nothing written";
    // The same fan accepts a valid command, so the refusals above were about the arguments and not
    // the board.
    const VelmctlRun plain = Velmctl({L"--simulate", L"--yes", L"fan", L"moded", L"automatic"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The comma operator resets the simulator before velmctl runs, so this command meets the
    // default board. Its "CPU fan" has no automatic mode to return to.
    const VelmctlRun defaultBoard =
        (VelmSim_Reset(), Velmctl({L"--simulate", L"--yes", L"fan", L"CPU fan", L"automatic"}));
    EXPECT_TRUE(Contains(defaultBoard.err, "fan \"CPU fan\" has no automatic mode")) << defaultBoard.err;
}

}  // namespace
