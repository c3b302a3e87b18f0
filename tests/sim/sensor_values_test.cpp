// The sensors' decoding: each reading form from its raw register bytes to
// its value, and the registers a read of every sensor needs.
#include "board/sensor_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using velmsim::LivingRegister;
using velmsim::LivingSpace;

// Bytes by (space, index); a register not named could not be read.
using Bytes = std::map<std::pair<LivingSpace, uint8_t>, uint8_t>;

// The function returned holds a reference to the map, so the map must outlive it. A temporary will
// do as long as the reading happens in the same expression.
velmsim::RegisterBytes From(const Bytes& bytes)
{
    return [&bytes](const LivingRegister& at) -> std::optional<uint8_t> {
        const auto found = bytes.find({at.space, at.index});
        // A missing byte gives nullopt and not 0, because 0 is a real reading, such as a stopped
        // fan.
        return found == bytes.end() ? std::nullopt : std::optional<uint8_t>(found->second);
    };
}

// A profile of the parts given, as JSON members.
velmsim::BoardProfile ProfileWith(const std::string& parts)
{
    const std::string text = R"({"velmsim-board": 1, "name": "forms",
        "identification": {"maker": "m", "product": "p", "bios": "b"}, )" +
                             parts + "}";
    velmsim::ProfileLoad load = velmsim::ParseBoardProfile(text, "test");
    // ASSERT cannot be used in a function that returns a value. A profile that was refused is
    // reported here and an empty one handed on, which the size checks in the tests then catch.
    EXPECT_TRUE(load.profile) << load.problem;
    return load.profile.value_or(velmsim::BoardProfile{});
}

struct FormCase {
    const char* form;
    std::string parts;  // the profile's members holding one sensor
    Bytes bytes;
    // Empty where a byte the form needs could not be read; a stopped fan has the value 0 instead.
    std::optional<double> value;
};

constexpr LivingSpace kEc = LivingSpace::Ec;
// Gives a temperature the fan it has to name without adding a sensor: its "speed" is empty, so a
// profile built on it still has just one value to read. Its duty at 0xf0 keeps clear of the
// registers under test, and the closing comma lets more members follow.
constexpr const char* kQuietFan = R"("fans": [{"label": "fan", "duty": {"space": "ec", "register": "0xf0",
    "initial": 0}, "speed": [], "rpm": [0, 5000], "lag": 1}], )";

// The sensor sits at 0x10, with 0x11 free for a second byte or a fraction. The 20 degrees are the
// simulated board's start and play no part here, as each case brings its own bytes.
std::string Temperature(const std::string& fields)
{
    return std::string(kQuietFan) +
           R"("temperatures": [{"label": "t", "space": "ec", "register": "0x10", "celsius": 20, "fan": "fan",
               "lag": 1, )" +
           fields + "}]";
}

// Here the fan itself is the sensor, so the quiet fan is left out. The speed starts at 0x20 and
// takes 0x21 as well when the encoding has 16 bits.
std::string Speed(const std::string& fields)
{
    return R"("fans": [{"label": "fan", "duty": {"space": "ec", "register": "0xf0", "initial": 0},
               "speed": [{"space": "ec", "register": "0x20", )" +
           fields + R"(}], "rpm": [0, 5000], "lag": 1}])";
}

// The step is 0.008 unless the fields set another: the case with only an offset expects 256 *
// 0.008 - 1.
std::string VoltageWith(const std::string& fields)
{
    return std::string(kQuietFan) + R"("voltages": [{"label": "v", "space": "ec", "register": "0x30", "nominal": 1, )" +
           fields + "}]";
}

const std::vector<FormCase>& Forms()
{
    // Both directions are tested from these rows, so a value must be one its registers can hold
    // exactly. Some worked by hand: 0xFB signed is 251 - 256 = -5; 0x012C times 0.1 is 30; 0xE7 as
    // a fraction keeps its top three bits, 7/8, which gives 42.875; 0x02A3 is 675, and 1350000 /
    // 675 is 2000 rpm; 0xD0 is 208 steps, times 0.008 and the divider 2 is 3.328 volts.
    static const std::vector<FormCase> cases = {
        {"a byte of degrees", Temperature(R"("encoding": "byte")"), {{{kEc, 0x10}, 52}}, 52},
        {"an unsigned byte", Temperature(R"("encoding": "byte")"), {{{kEc, 0x10}, 0xFB}}, 251},
        {"a signed byte below zero", Temperature(R"("signed": true)"), {{{kEc, 0x10}, 0xFB}}, -5},
        {"16 bits big-endian times a scale",
         Temperature(R"("encoding": "word-be", "scale": 0.1)"),
         {{{kEc, 0x10}, 0x01}, {{kEc, 0x11}, 0x2c}},
         30},
        {"16 bits little-endian",
         Temperature(R"("encoding": "word-le")"),
         {{{kEc, 0x10}, 0x2c}, {{kEc, 0x11}, 0x01}},
         300},
        {"signed 16 bits in eighths of a degree",
         Temperature(R"("encoding": "word-le", "signed": true, "scale": 0.125)"),
         {{{kEc, 0x10}, 0xF8}, {{kEc, 0x11}, 0xFF}},
         -1},
        {"half degrees", Temperature(R"("scale": 0.5)"), {{{kEc, 0x10}, 85}}, 42.5},
        {"raw times factor plus offset", Temperature(R"("scale": 0.5, "offset": -10)"), {{{kEc, 0x10}, 100}}, 40},
        {"a fraction register of half degrees",
         Temperature(R"("fraction": {"space": "ec", "register": "0x11", "resolution": 0.5})"),
         {{{kEc, 0x10}, 42}, {{kEc, 0x11}, 0x80}},
         42.5},
        {"a fraction below zero adds to the whole degrees under it",
         Temperature(R"("signed": true, "fraction": {"space": "ec", "register": "0x11", "resolution": 0.5})"),
         {{{kEc, 0x10}, 0xFF}, {{kEc, 0x11}, 0x80}},
         -0.5},
        {"a fraction's bits below its resolution count for nothing",
         Temperature(R"("fraction": {"space": "ec", "register": "0x11"})"),
         {{{kEc, 0x10}, 42}, {{kEc, 0x11}, 0xE7}},
         42.875},
        {"a fraction register that could not be read",
         Temperature(R"("fraction": {"space": "ec", "register": "0x11"})"),
         {{{kEc, 0x10}, 42}},
         std::nullopt},
        {"a temperature register that could not be read", Temperature(R"("encoding": "byte")"), {}, std::nullopt},
        {"a word with its second byte unreadable",
         Temperature(R"("encoding": "word-be")"),
         {{{kEc, 0x10}, 1}},
         std::nullopt},
        {"rpm big-endian", Speed(R"("encoding": "rpm-be")"), {{{kEc, 0x20}, 0x07}, {{kEc, 0x21}, 0xd0}}, 2000},
        {"rpm little-endian", Speed(R"("encoding": "rpm-le")"), {{{kEc, 0x20}, 0xd0}, {{kEc, 0x21}, 0x07}}, 2000},
        {"a byte of rpm times a factor", Speed(R"("encoding": "rpm-byte", "factor": 25)"), {{{kEc, 0x20}, 80}}, 2000},
        {"a stopped fan's rpm", Speed(R"("encoding": "rpm-le")"), {{{kEc, 0x20}, 0}, {{kEc, 0x21}, 0}}, 0},
        {"a tachometer count",
         Speed(R"("encoding": "tachometer", "constant": 168750)"),
         {{{kEc, 0x20}, 84}},
         168750.0 / 84},
        {"a tachometer count of 0 is a stopped fan",
         Speed(R"("encoding": "tachometer", "constant": 168750)"),
         {{{kEc, 0x20}, 0}},
         0},
        {"a tachometer count of all ones is a stopped fan",
         Speed(R"("encoding": "tachometer", "constant": 168750)"),
         {{{kEc, 0x20}, 0xFF}},
         0},
        {"a 16-bit tachometer period, big-endian",
         Speed(R"("encoding": "tachometer-be", "constant": 1350000)"),
         {{{kEc, 0x20}, 0x02}, {{kEc, 0x21}, 0xA3}},
         2000},
        {"a 16-bit period of all ones is a stopped fan",
         Speed(R"("encoding": "tachometer-le", "constant": 1350000)"),
         {{{kEc, 0x20}, 0xFF}, {{kEc, 0x21}, 0xFF}},
         0},
        {"a 16-bit period of 0 is a stopped fan",
         Speed(R"("encoding": "tachometer-le", "constant": 1350000)"),
         {{{kEc, 0x20}, 0}, {{kEc, 0x21}, 0}},
         0},
        {"a 16-bit period, little-endian, whose high byte is all ones",
         Speed(R"("encoding": "tachometer-le", "constant": 1350000)"),
         {{{kEc, 0x20}, 0x00}, {{kEc, 0x21}, 0xFF}},
         1350000.0 / 0xFF00},
        {"volts in steps behind a divider",
         VoltageWith(R"("step": 0.008, "divider": 2)"),
         {{{kEc, 0x30}, 0xD0}},
         3.328},
        {"16 bits of millivolts",
         VoltageWith(R"("encoding": "word-le", "step": 0.001)"),
         {{{kEc, 0x30}, 0x1E}, {{kEc, 0x31}, 0x2D}},
         11.55},
        {"16 bits of steps, big-endian, with an offset",
         VoltageWith(R"("encoding": "word-be", "offset": -1)"),
         {{{kEc, 0x30}, 0x01}, {{kEc, 0x31}, 0x00}},
         256 * 0.008 - 1},
    };
    return cases;
}

TEST(SensorValues, EachFormReadsItsValueFromItsBytes)
{
    for (const FormCase& c : Forms()) {
        const velmsim::BoardProfile profile = ProfileWith(c.parts);
        const std::vector<velmsim::SensorValue> values = velmsim::ReadSensorValues(profile, From(c.bytes));
        // Stops the test before values[0] is touched if the profile gave no sensor or more than
        // one.
        ASSERT_EQ(values.size(), 1u) << c.form;
        // First whether there is a value at all, then how large it is; the next line keeps an
        // empty one from being dereferenced. The tolerance is for factors such as 0.1 that a
        // double cannot hold exactly.
        EXPECT_EQ(values[0].value.has_value(), c.value.has_value()) << c.form;
        if (values[0].value && c.value) {
            EXPECT_NEAR(*values[0].value, *c.value, 1e-9) << c.form;
        }
    }
}

// What the simulated board writes of a value: the profile's one sensor.
Bytes Encoded(const velmsim::BoardProfile& profile, double value)
{
    Bytes bytes;
    const velmsim::PutByte put = [&](const LivingRegister& at, uint8_t byte) { bytes[{at.space, at.index}] = byte; };
    // The order of these branches matters. Profiles with a temperature or a voltage carry the
    // quiet fan too, and its list of speeds is empty, so the fan's first speed may be used only
    // when neither of the others is there.
    if (!profile.temperatures.empty())
        velmsim::PutCelsius(profile.temperatures[0], value, put);
    else if (!profile.voltages.empty())
        velmsim::PutVolts(profile.voltages[0], value, put);
    else
        velmsim::PutRpm(profile.fans[0].speeds[0], value, put);
    return bytes;
}

TEST(SensorValues, WhatTheBoardShowsOfAValueReadsBackAsThatValue)
{
    for (const FormCase& c : Forms()) {
        // Without a value there is nothing to encode.
        if (!c.value || c.bytes.empty()) continue;  // the unreadable cases
        const velmsim::BoardProfile profile = ProfileWith(c.parts);
        // Kept in a variable because the function made by From refers to it.
        const Bytes bytes = Encoded(profile, *c.value);
        const std::optional<double> read = velmsim::ReadSensorValues(profile, From(bytes))[0].value;
        ASSERT_TRUE(read) << c.form;
        // Values are compared and not bytes, since different bytes can mean the same: a count of 0
        // and one of all ones both stand for a stopped fan, and fraction bits below the resolution
        // are ignored.
        EXPECT_NEAR(*read, *c.value, 1e-9) << c.form;
    }
}

// Beyond what its registers hold a value shows as the nearest they do.
TEST(SensorValues, AValueBeyondItsRegistersShowsAsTheirNearestEnd)
{
    // How the ends come about: 5000 degrees in eighths is 40000, held at 32767; 42.3 in half
    // degrees is 84.6 and rounds to 85, shown as 42.5; 3 volts is 375 steps, held at 255, or 2.04
    // volts. At 300 rpm the tachometer would count 562, too many for a byte, so the fan shows as
    // stopped. A speed of 0 has to be encoded without dividing by it.
    const struct {
        const char* what;
        std::string parts;
        double value, shown;
    } cases[] = {
        {"below an unsigned byte", Temperature(R"("encoding": "byte")"), -40, 0},
        {"below a signed byte", Temperature(R"("signed": true)"), -273.15, -128},
        {"above a signed word of eighths", Temperature(R"("encoding": "word-be", "signed": true, "scale": 0.125)"),
         5000, 32767 * 0.125},
        {"between two steps", Temperature(R"("scale": 0.5)"), 42.3, 42.5},
        {"above 16 bits of rpm", Speed(R"("encoding": "rpm-le")"), 70000, 65535},
        {"a fan too slow for its tachometer", Speed(R"("encoding": "tachometer", "constant": 168750)"), 300, 0},
        {"a standing fan's 16-bit period", Speed(R"("encoding": "tachometer-be", "constant": 1350000)"), 0, 0},
        {"above a byte of steps", VoltageWith(R"("step": 0.008)"), 3, 255 * 0.008},
    };
    for (const auto& c : cases) {
        const velmsim::BoardProfile profile = ProfileWith(c.parts);
        // The encoded bytes are a temporary that From refers to; they live until this whole
        // statement is done, and the value has been copied out by then.
        const std::optional<double> read = velmsim::ReadSensorValues(profile, From(Encoded(profile, c.value)))[0].value;
        ASSERT_TRUE(read) << c.what;
        EXPECT_NEAR(*read, c.shown, 1e-9) << c.what;
    }
}

// A raw duty and the share of full speed it asks for, both ways.
TEST(SensorValues, ADutyRangeMapsRawDutiesToSharesOfFullSpeed)
{
    const struct {
        const char* what;
        std::string duty;
        unsigned raw;
        double share;
        // Differs from raw where raw lies outside the range: 180 counts as 100 and comes back as
        // 100, and 10 with a minimum of 30 comes back as 30. Inside it the way back is exact: 65
        // is (65 - 30) / 70 = 0.5, and an inverted 51 is 1 - 51 / 255 = 0.8.
        unsigned back;  // RawDuty(share)
    } cases[] = {
        {"a percent", R"("initial": 0)", 35, 0.35, 35},
        {"above the range counts as its top", R"("initial": 0)", 180, 1, 100},
        {"inverted 0-255", R"("max": 255, "inverted": true, "initial": 0)", 51, 0.8, 51},
        {"a range from 30 to 100", R"("min": 30, "max": 100, "initial": 30)", 65, 0.5, 65},
        {"below the range counts as its bottom", R"("min": 30, "max": 100, "initial": 30)", 10, 0, 30},
        {"two bytes", R"("encoding": "word-le", "max": 1000, "initial": 0)", 250, 0.25, 250},
    };
    for (const auto& c : cases) {
        const velmsim::BoardProfile profile =
            ProfileWith(R"("fans": [{"label": "fan", "duty": {"space": "ec", "register": "0xf0", )" + c.duty +
                        R"(}, "speed": [], "rpm": [0, 5000], "lag": 1}])");
        // An empty profile from a refused text would leave no fans[0] to ask.
        ASSERT_EQ(profile.fans.size(), 1u) << c.what;
        EXPECT_NEAR(velmsim::DutyShare(profile.fans[0], c.raw), c.share, 1e-9) << c.what;
        EXPECT_EQ(velmsim::RawDuty(profile.fans[0], c.share), c.back) << c.what;
    }
}

// A manual duty never lands on the restore duty that would hand the fan back.
TEST(SensorValues, AManualDutyIsNeverTheRestoreDuty)
{
    velmsim::Fan fan;
    fan.dutyMin = 0;
    fan.dutyMax = 100;
    fan.restore = 60;
    // A share of 0.6 is raw 60, the restore duty itself, so the value steps aside to 59. The next
    // two lines show that neighbours and other duties stay as they are.
    EXPECT_EQ(velmsim::ManualRawDuty(fan, 0.6), 59u);
    EXPECT_EQ(velmsim::ManualRawDuty(fan, 0.59), 59u);
    EXPECT_EQ(velmsim::ManualRawDuty(fan, 0.7), 70u);
    fan.restore = 0;
    // Stepping down from 0 would leave the range, so here the value goes up to 1.
    EXPECT_EQ(velmsim::ManualRawDuty(fan, 0), 1u) << "at the range's end, the neighbour inside it";
    // The restore duty is still 0, but with a mode register set a written 0 no longer hands the
    // fan back and may stand.
    fan.mode = velmsim::FanMode{};
    EXPECT_EQ(velmsim::ManualRawDuty(fan, 0), 0u) << "a mode register hands back, not the duty";
}

// The default board's sensors: one burst of hwm and one of ec cover them.
TEST(SensorValues, TheRegistersOfEverySensorComeInOneGroupPerSpaceAndBank)
{
    // The groups come with hwm before ec and their registers in ascending order, which the
    // comparisons below depend on.
    const std::vector<velmsim::RegisterGroup> groups = velmsim::SensorRegisters(velmsim::DefaultBoardProfile());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].space, LivingSpace::Hwm);
    EXPECT_EQ(groups[0].indices, (std::vector<uint8_t>{0x20, 0x21, 0x40, 0x42}));
    EXPECT_EQ(groups[1].space, LivingSpace::Ec);
    EXPECT_EQ(groups[1].bank, 0);
    // The duty at 0x60 is missing because a duty is no sensor. The pairs 0x62, 0x63 and 0x64, 0x65
    // are the two bytes of one fan's speed each.
    EXPECT_EQ(groups[1].indices, (std::vector<uint8_t>{0x50, 0x51, 0x53, 0x62, 0x63, 0x64, 0x65}))
        << "each fan by its first speed register, both bytes";
}

}  // namespace
