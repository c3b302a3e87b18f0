// velmctl's board profiles: sensors as lm-sensors shows them, a profile as a
// map of a board velmctl takes for real, monitor's labels, and a profile
// drafted from the board and checked.
#include "velmctl/run_velmctl.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

namespace {

using nlohmann::json;

// The sensors of the default board at time 0; ? stands for the degree sign.
TEST(VelmctlSensors, NamesEveryLabelledSensorWithItsValueInItsUnit)
{
    // The clock is frozen before the reset, so no simulated time passes between the reset and the
    // read. The exact figures below hold only while the board stands still at its starting state.
    VelmSim_FreezeClock(TRUE);
    VelmSim_Reset();
    const VelmctlRun run = Velmctl({L"--simulate", L"sensors"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The adapter line joins the board's maker, VELM, and its product, VELM Simulated Board, which
    // is why VELM appears twice in a row.
    EXPECT_TRUE(run.out.starts_with("default\nAdapter: simulated board, VELM VELM Simulated Board\n")) << run.out;
    // Each entry is a regular expression, so the plus, the dot and the question mark are escaped
    // to match literally. The newline added on both sides makes an entry cover a whole line: "2000
    // RPM" does not match inside "12000 RPM", and nothing may follow the unit.
    for (const char* line :
         {"CPU package:      \\+48\\.0\\?C", "VRM:              \\+44\\.0\\?C", "CPU fan:          2000 RPM",
          "case fan:         1340 RPM", "Vcore:            \\+1\\.200 V", "\\+3\\.3 V:           \\+3\\.328 V"})
        EXPECT_TRUE(std::regex_search(run.out, std::regex(std::string("\n") + line + "\n"))) << line << "\n" << run.out;
}

// One temperature register is forced to a known value and its entry is compared as a whole; the
// fan and voltage entries are spot-checked for label, value and unit.
TEST(VelmctlSensors, JsonCarriesEachSensorsRegisterValueAndUnit)
{
    VelmSim_FreezeClock(TRUE);
    VelmSim_Reset();
    // The poke has to follow the reset, which would otherwise put the register back to its
    // starting contents.
    VelmSim_Poke(VELMSIM_HWM, 0, 0x21, 90);
    const VelmctlRun run = Velmctl({L"--simulate", L"--json", L"sensors"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json sensors = json::parse(run.out);
    EXPECT_EQ(sensors["board"], "default");
    EXPECT_EQ(sensors["simulated"], true);
    // The checks below index entries 1, 5 and 7 of a const array, where nlohmann::json does not
    // check bounds. A shorter list therefore has to end the test here.
    ASSERT_EQ(sensors["sensors"].size(), 9u);
    // Braces holding only pairs that start with a string build a JSON object. The comparison
    // covers all of it, so an extra or missing member fails as well. The register is a plain
    // number in JSON: 0x21 poked above appears as 33, and its contents, 90, are taken directly as
    // degrees.
    const json forced = {
        {"label", "CPU (Super I/O)"}, {"kind", "temperature"},    {"space", "hwm"}, {"register", 33}, {"value", 90.0},
        {"unit", "celsius"},          {"limits", json::object()}, {"alarm", false}};
    EXPECT_EQ(sensors["sensors"][1], forced);
    EXPECT_EQ(sensors["sensors"][5]["label"], "CPU fan");
    EXPECT_EQ(sensors["sensors"][5]["value"], 2000);
    EXPECT_EQ(sensors["sensors"][5]["unit"], "rpm");
    // This compares doubles exactly, so the printed number must parse to the same double as 1.2,
    // with no rounding noise left in the text.
    EXPECT_EQ(sensors["sensors"][7]["value"], 1.2);
    EXPECT_EQ(sensors["sensors"][7]["unit"], "volts");
}

// Without --simulate velmctl takes the board for real: the profile names
// its registers and simulates nothing.
TEST(VelmctlSensors, AProfileIsAMapOfARealBoard)
{
    VelmSim_FreezeClock(TRUE);
    VelmSim_Reset();
    // These two bytes are the pump's speed, low byte first as rpm-le says: 0x34 at 0x90 and 0x12
    // at 0x91 make 0x1234, shown as 4660 RPM.
    VelmSim_Poke(VELMSIM_EC, 0, 0x90, 0x34);
    VelmSim_Poke(VELMSIM_EC, 0, 0x91, 0x12);
    const std::filesystem::path map = WriteFile("map.json", R"({"velmsim-board": 1, "name": "mine",
      "identification": {"maker": "Maker", "product": "Board", "bios": "1.0"},
      "fans": [{"label": "pump", "duty": {"space": "ec", "register": "0x92", "initial": 0},
                "speed": [{"space": "ec", "register": "0x90", "encoding": "rpm-le"}], "rpm": [0, 9000], "lag": 1}],
      "temperatures": [{"label": "water", "space": "ec", "register": "0x94", "encoding": "word-be", "scale": 0.1,
                        "celsius": 30, "fan": "pump", "lag": 1}]})");
    // The water temperature is high byte first: 0x01 and 0x2c make 0x012c, which is 300, and the
    // scale of 0.1 turns it into 30.0 degrees.
    VelmSim_Poke(VELMSIM_EC, 0, 0x94, 0x01);
    VelmSim_Poke(VELMSIM_EC, 0, 0x95, 0x2c);
    const VelmctlRun run = Velmctl({L"--profile", map.wstring(), L"sensors"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The full text is compared, so layout counts too: the temperature comes before the fan
    // although the profile lists fans first, and the values line up behind labels of different
    // length. Maker and product come from the profile's identification.
    EXPECT_EQ(run.out, "mine\nAdapter: VELMHW (WMI), Maker Board\nwater:  +30.0?C\npump:   4660 RPM\n");
    EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x90), 0x34u) << "nothing is simulated";

    // With neither --simulate nor --profile there is nothing to say which registers are sensors,
    // so the command is refused.
    const VelmctlRun unmapped = Velmctl({L"sensors"});
    EXPECT_EQ(unmapped.status, 2);
    EXPECT_TRUE(Contains(unmapped.err, "needs --profile FILE")) << unmapped.err;

    const std::filesystem::path bad = WriteFile("bad.json", "{\"velmsim-board\": 1,\n \"name\": []}");
    const VelmctlRun refused = Velmctl({L"--profile", bad.wstring(), L"sensors"});
    // A profile that cannot be used ends the sensors command with 4, whereas profile check ends
    // with 1 for a file it refuses.
    EXPECT_EQ(refused.status, 4);
    EXPECT_TRUE(
        Contains(refused.err, bad.string() + ":2:10: the profile: a string was expected for \"name\", not an array"))
        << refused.err;
}

// A fan's speed by each encoding there is, at the ends of its register and
// one inside them: a map of a real board, so the bytes are what was poked.
TEST(VelmctlSensors, EachSpeedEncodingShowsItsRegistersEnds)
{
    VelmSim_FreezeClock(TRUE);
    VelmSim_Reset();
    // Each fan has a speed register and a duty register of its own. The two word encodings take
    // two bytes each, 0xa2-0xa3 and 0xa4-0xa5, and the tachometer takes the single byte at 0xa6,
    // so no poke disturbs another fan.
    const std::filesystem::path map = WriteFile("speeds.json", R"({"velmsim-board": 1, "name": "speeds",
      "identification": {"maker": "Maker", "product": "Board", "bios": "1.0"},
      "fans": [{"label": "big", "duty": {"space": "ec", "register": "0xa0", "initial": 0},
                "speed": [{"space": "ec", "register": "0xa2", "encoding": "rpm-be"}], "rpm": [0, 9000], "lag": 1},
               {"label": "little", "duty": {"space": "ec", "register": "0xa1", "initial": 0},
                "speed": [{"space": "ec", "register": "0xa4", "encoding": "rpm-le"}], "rpm": [0, 9000], "lag": 1},
               {"label": "count", "duty": {"space": "ec", "register": "0xa8", "initial": 0},
                "speed": [{"space": "ec", "register": "0xa6", "encoding": "tachometer", "constant": 1350000}],
                "rpm": [0, 9000], "lag": 1}]})");
    // The byte pairs are in register order, lowest register first, so the same speed is written in
    // opposite orders for big and little.
    struct SpeedCase {
        uint8_t big[2], little[2], count;
        const char* shown;  // the three fans' lines
    };
    // The tachometer's speed is its constant divided by the count, rounded: 1350000 / 128 is
    // 10546.875 and shows as 10547, and 1350000 / 254 shows as 5315. Counts 0x00 and 0xff both
    // show 0 RPM instead of a quotient. The profile's rpm range of 0 to 9000 does not cap what is
    // shown, as 65535 RPM demonstrates.
    const SpeedCase cases[] = {
        {{0x00, 0x00}, {0x00, 0x00}, 0x00, "big:     0 RPM\nlittle:  0 RPM\ncount:   0 RPM\n"},
        {{0x00, 0x01}, {0x01, 0x00}, 0x01, "big:     1 RPM\nlittle:  1 RPM\ncount:   1350000 RPM\n"},
        {{0x12, 0x34}, {0x34, 0x12}, 0x80, "big:     4660 RPM\nlittle:  4660 RPM\ncount:   10547 RPM\n"},
        {{0xff, 0xfe}, {0xfe, 0xff}, 0xfe, "big:     65534 RPM\nlittle:  65534 RPM\ncount:   5315 RPM\n"},
        {{0xff, 0xff}, {0xff, 0xff}, 0xff, "big:     65535 RPM\nlittle:  65535 RPM\ncount:   0 RPM\n"},
    };
    // There is no reset between cases; each pass overwrites all five speed bytes, so nothing of
    // the previous case is left in them.
    for (const SpeedCase& c : cases) {
        for (uint32_t i = 0; i < 2; ++i) {
            VelmSim_Poke(VELMSIM_EC, 0, 0xa2 + i, c.big[i]);
            VelmSim_Poke(VELMSIM_EC, 0, 0xa4 + i, c.little[i]);
        }
        VelmSim_Poke(VELMSIM_EC, 0, 0xa6, c.count);
        const VelmctlRun run = Velmctl({L"--profile", map.wstring(), L"sensors"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string("speeds\nAdapter: VELMHW (WMI), Maker Board\n") + c.shown) << c.shown;
    }
}

// Only the names are checked, not the register values, so this test needs neither a frozen clock
// nor a reset.
TEST(VelmctlSensors, MonitorNamesTheRegistersTheProfileKnows)
{
    // A count of 1 makes monitor stop after a single sample; the range ends at 0x61 on purpose,
    // between registers that the last check tells apart.
    const VelmctlRun run =
        Velmctl({L"--simulate", L"monitor", L"ec", L"--range", L"0x50-0x61", L"--count", L"1", L"--labels"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* legend :
         {"\n  0x50  CPU package\n", "\n  0x53  VRM\n", "\n  0x60  CPU fan duty\n", "\n  0x61  case fan duty\n"})
        EXPECT_TRUE(Contains(run.out, legend)) << legend << "\n" << run.out;
    // Register 0x62 lies one past the end of the range, so the legend must follow --range and not
    // list all that the profile knows.
    EXPECT_FALSE(Contains(run.out, "0x62  CPU fan speed")) << "outside the range";
}

// One poked value is followed all the way round: from the board into the draft, into a file that
// profile check accepts, and back into the simulator as its board.
TEST(VelmctlProfile, ADraftOfTheBoardChecksAndBecomesTheSimulatedBoard)
{
    VelmSim_FreezeClock(TRUE);
    VelmSim_Reset();
    VelmSim_Poke(VELMSIM_HWM, 3, 0x10, 0xAB);
    const VelmctlRun draft = Velmctl({L"--simulate", L"profile", L"draft"});
    ASSERT_EQ(draft.status, 0) << draft.err;
    const json profile = json::parse(draft.out);
    EXPECT_EQ(profile["identification"]["product"], "VELM Simulated Board");
    // That makes 16 + 1 + 32 = 49 blocks, the same number that profile check reports further down.
    EXPECT_EQ(profile["registers"].size(), 16u + 1u + 0x20u) << "hwm banks 0-15, ec bank 0, sio devices 0x00-0x1f";
    // The hwm banks come first and in order from 0, so entry 3 is bank 3, the one poked above.
    EXPECT_EQ(profile["registers"][3]["selectors"]["BANK"], 3);
    EXPECT_EQ(profile["registers"][3]["values"][0x10], 0xAB);

    const std::filesystem::path path = WriteFile("draft.json", draft.out);
    // The check runs without --simulate: it is about the file, not the board.
    const VelmctlRun check = Velmctl({L"profile", L"check", path.wstring()});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_TRUE(Contains(check.out, ": board profile \"draft\" (VELM VELM Simulated Board): 0 temperatures, 0 fans, "
                                    "0 voltages, 49 blocks of fixed registers\n"))
        << check.out;

    // The reset clears the poked 0xAB, so finding it again after the load shows that it came from
    // the file.
    VelmSim_Reset();
    ASSERT_TRUE(VelmSim_LoadBoard(path.wstring().c_str()));
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 3, 0x10), 0xABu) << "the draft's fixed contents";
    VelmSim_Reset();

    const std::filesystem::path bad = WriteFile("bad.json", "{\"velmsim-board\": 1, \"name\": \"x\", \"fans\": {}}");
    const VelmctlRun refused = Velmctl({L"profile", L"check", bad.wstring()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, bad.string() + ":1:")) << refused.err;
}

// What velmctl dump --json prints of a real board is a profile's fixed contents as it stands.
TEST(VelmctlProfile, ADumpIsFixedContents)
{
    VelmSim_Reset();
    VelmSim_Poke(VELMSIM_HWM, 2, 0x33, 0x5A);
    // The PCI function is packed into one number with the device above the three function bits:
    // 0x1f times 8 is 0xF8.
    VelmSim_Poke(VELMSIM_PCI, 0x00F8, 0x40, 0x77);  // bus 0, device 0x1f, function 0
    const VelmctlRun hwm = Velmctl({L"--json", L"dump", L"hwm", L"2"});
    const VelmctlRun pci = Velmctl({L"--json", L"dump", L"pci", L"0", L"0x1f", L"0", L"--range", L"0x40-0x4f"});
    ASSERT_EQ(hwm.status, 0) << hwm.err;
    ASSERT_EQ(pci.status, 0) << pci.err;
    // Each dump is pasted in unchanged as one element of the registers array, so it has to be one
    // complete JSON value; a newline at its end would be harmless white space.
    const std::filesystem::path path = WriteFile(
        "dumped.json",
        "{\"velmsim-board\": 1, \"name\": \"dumped\", \"identification\": {\"maker\": \"m\", \"product\": \"p\", "
        "\"bios\": \"b\"},\n\"registers\": [" +
            hwm.out + "," + pci.out + "]}");
    VelmSim_Reset();
    // The register is back at 0x13 after the reset, so the 0x5A found after loading can only come
    // from the file.
    ASSERT_EQ(VelmSim_Peek(VELMSIM_HWM, 2, 0x33), 0x13u);
    ASSERT_TRUE(VelmSim_LoadBoard(path.wstring().c_str()));
    EXPECT_EQ(VelmSim_Peek(VELMSIM_HWM, 2, 0x33), 0x5Au);
    EXPECT_EQ(VelmSim_Peek(VELMSIM_PCI, 0x00F8, 0x40), 0x77u);
    VelmSim_Reset();
}

// The lines are matched as one string, which fixes their order and lets nothing stand between
// them.
TEST(VelmctlProfile, TheReportSaysTheBoardIsSimulatedAndWhichProfile)
{
    const VelmctlRun run = Velmctl({L"--simulate", L"report"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        Contains(run.out,
                 "\nsuper i/o chip id: 0x5631\nboard: simulated (velmsim.dll), profile default\nboard maker: VELM\n"
                 "board product: VELM Simulated Board\nbios: VELM BIOS 1.0 01/15/24\n"))
        << run.out;
}

}  // namespace
