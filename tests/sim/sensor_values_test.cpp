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

velmsim::RegisterBytes From(const Bytes& bytes)
{
    return [&bytes](const LivingRegister& at) -> std::optional<uint8_t> {
        const auto found = bytes.find({at.space, at.index});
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
    EXPECT_TRUE(load.profile) << load.problem;
    return load.profile.value_or(velmsim::BoardProfile{});
}

struct FormCase {
    const char* form;
    std::string parts;  // the profile's members holding one sensor
    Bytes bytes;
    std::optional<double> value;
};

constexpr LivingSpace kEc = LivingSpace::Ec;
constexpr const char* kQuietFan = R"("fans": [{"label": "fan", "duty": {"space": "ec", "register": "0xf0",
    "initial": 0}, "speed": [], "rpm": [0, 5000], "lag": 1}], )";

std::string Temperature(const std::string& fields)
{
    return std::string(kQuietFan) +
           R"("temperatures": [{"label": "t", "space": "ec", "register": "0x10", "celsius": 20, "fan": "fan",
               "lag": 1, )" +
           fields + "}]";
}

std::string Speed(const std::string& fields)
{
    return R"("fans": [{"label": "fan", "duty": {"space": "ec", "register": "0xf0", "initial": 0},
               "speed": [{"space": "ec", "register": "0x20", )" +
           fields + R"(}], "rpm": [0, 5000], "lag": 1}])";
}

std::string VoltageWith(const std::string& fields)
{
    return std::string(kQuietFan) + R"("voltages": [{"label": "v", "space": "ec", "register": "0x30", "nominal": 1, )" +
           fields + "}]";
}

TEST(SensorValues, EachFormReadsItsValueFromItsBytes)
{
    const FormCase cases[] = {
        {"a byte of degrees", Temperature(R"("encoding": "byte")"), {{{kEc, 0x10}, 52}}, 52},
        {"16 bits big-endian times a scale",
         Temperature(R"("encoding": "word-be", "scale": 0.1)"),
         {{{kEc, 0x10}, 0x01}, {{kEc, 0x11}, 0x2c}},
         30},
        {"16 bits little-endian",
         Temperature(R"("encoding": "word-le")"),
         {{{kEc, 0x10}, 0x2c}, {{kEc, 0x11}, 0x01}},
         300},
        {"a temperature register that could not be read", Temperature(R"("encoding": "byte")"), {}, std::nullopt},
        {"a word with its second byte unreadable",
         Temperature(R"("encoding": "word-be")"),
         {{{kEc, 0x10}, 1}},
         std::nullopt},
        {"rpm big-endian", Speed(R"("encoding": "rpm-be")"), {{{kEc, 0x20}, 0x07}, {{kEc, 0x21}, 0xd0}}, 2000},
        {"rpm little-endian", Speed(R"("encoding": "rpm-le")"), {{{kEc, 0x20}, 0xd0}, {{kEc, 0x21}, 0x07}}, 2000},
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
        {"volts in steps behind a divider",
         VoltageWith(R"("step": 0.008, "divider": 2)"),
         {{{kEc, 0x30}, 0xD0}},
         3.328},
    };
    for (const FormCase& c : cases) {
        const velmsim::BoardProfile profile = ProfileWith(c.parts);
        const std::vector<velmsim::SensorValue> values = velmsim::ReadSensorValues(profile, From(c.bytes));
        ASSERT_EQ(values.size(), 1u) << c.form;
        EXPECT_EQ(values[0].value.has_value(), c.value.has_value()) << c.form;
        if (values[0].value && c.value) {
            EXPECT_NEAR(*values[0].value, *c.value, 1e-9) << c.form;
        }
    }
}

// The default board's sensors: one burst of hwm and one of ec cover them.
TEST(SensorValues, TheRegistersOfEverySensorComeInOneGroupPerSpaceAndBank)
{
    const std::vector<velmsim::RegisterGroup> groups = velmsim::SensorRegisters(velmsim::DefaultBoardProfile());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].space, LivingSpace::Hwm);
    EXPECT_EQ(groups[0].indices, (std::vector<uint8_t>{0x20, 0x21, 0x40, 0x42}));
    EXPECT_EQ(groups[1].space, LivingSpace::Ec);
    EXPECT_EQ(groups[1].bank, 0);
    EXPECT_EQ(groups[1].indices, (std::vector<uint8_t>{0x50, 0x51, 0x53, 0x62, 0x63, 0x64, 0x65}))
        << "each fan by its first speed register, both bytes";
}

}  // namespace
