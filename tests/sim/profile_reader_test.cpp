// The board profile reader on its own: each kind of mistake it tells, with
// its exact message and place, and what it takes that a stricter reading
// would not (a byte-order mark, \u escapes).
#include "board/board_profile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmsim::ParseBoardProfile;

// A valid profile whose second line is members (and the object's end).
std::string Profile(const std::string& members)
{
    return R"({"velmsim-board": 1, "name": "b", "identification": {"maker": "m", "product": "p", "bios": "b"})"
           ",\n" +
           members + "}";
}

const std::string kFan = R"("fans": [{"label": "f", "duty": {"space": "ec", "register": 96, "initial": 30}, )"
                         R"("speed": [], "rpm": [500, 2000], "lag": 1}])";

// The fixed part is 60 characters long, so the members start at column 61 and the value of a
// leading "nominal" is told at 2:72. A nominal of 3 volts would need 375 steps of 0.008, more than
// the 255 a byte holds.
std::string Voltage(const std::string& members)
{
    return Profile(R"("voltages": [{"label": "V", "space": "hwm", "register": 48, )" + members + "}]");
}

// The fan comes along because a temperature names the fan it belongs to. Label "f" repeats the
// fan's own label, and fan "g" names one that does not exist. The register is left to the members,
// so a case can choose 80, the fan's duty at "0x60", or 255, where a 16-bit value finds no second
// register.
std::string Temperature(const std::string& members, const std::string& label = "t", const std::string& fan = "f")
{
    return Profile(kFan + R"(, "temperatures": [{"label": ")" + label + R"(", "space": "ec", "celsius": 40, "fan": ")" +
                   fan + R"(", "lag": 5, )" + members + "}]");
}

// "first" and "values" are left to the case. A space ends at register 255, so two values from 255
// would need a register 256. With "first" 0 and two values the last register is 1, which is why a
// "last" of 2 does not match.
std::string Block(const std::string& members)
{
    return Profile(R"("registers": [{"space": "hwm", "selectors": {"BANK": 0}, )" + members + "}]");
}

struct BadProfile {
    const char* what;
    // A std::string because the rows are pieced together at run time, and because the NUL row
    // holds a zero byte at which a plain C string would end.
    std::string text;
    const char* problem;  // after "bad.json:"
};

// Every kind of mistake once: the JSON's first, then the profile's.
const BadProfile kBadProfiles[] = {
    {"trailing comma", Profile(R"("fans": [],)"), "2:11: a trailing comma: JSON has no ',' before '}'"},
    {"comment", Profile("// no fans\n\"fans\": []"), "2:1: a comment: JSON has no comments"},
    {"single quotes", Profile("'fans': []"), "2:1: single quotes: JSON strings and keys stand in double quotes"},
    {"unquoted hex", Profile(R"("fans": 0x93)"), "2:9: an unquoted hex number: JSON wants \"0x93\", in double quotes"},
    {"leading zero", Profile(R"("fans": 07)"), "2:9: a number does not start with 0"},
    {"unquoted key", Profile("fans: []"), "2:1: a key in double quotes was expected"},
    {"no JSON value", Profile(R"("fans": True)"),
     "2:9: not a JSON value (JSON has true, false, null, numbers, \"strings\", [arrays] and {objects})"},
    {"text after the object", Profile(R"("fans": [])") + "\n]", "3:1: text after the JSON value"},
    {"cut short", Profile(R"("fans": [)").substr(0, Profile(R"("fans": [)").size() - 1),
     "2:10: the text ends where a value should stand"},
    {"no colon", Profile(R"("fans" [])"), "2:8: ':' after the key was expected"},
    {"no comma in an array", Profile(R"("fans": [1 2])"), "2:12: ',' or ']' was expected"},
    {"no comma in an object", Profile(R"("fans": [] "load": {})"), "2:12: ',' or '}' was expected"},
    {"a key twice", Profile(R"("name": "c")"), "2:1: the key \"name\" stands twice in one object"},
    {"nested too deeply", Profile(R"("fans": )" + std::string(32, '[')), "2:40: nested deeper than 32 levels"},
    {"a number past 2^53", Profile(R"("fans": 9007199254740992)"),
     "2:9: the number 9007199254740992 is not below 2^53, the largest a JSON number holds exactly"},
    {"a number out of range", Profile(R"("fans": 1e400)"), "2:9: a number out of range"},
    {"a '-' alone", Profile(R"("fans": -x)"), "2:9: a '-' needs digits after it"},
    {"a fraction without digits", Profile(R"("fans": 1.x)"), "2:9: a fraction needs digits after its '.'"},
    {"an exponent without digits", Profile(R"("fans": 1ex)"), "2:9: an exponent needs digits"},
    {"invalid UTF-8", Profile("\"fans\": \"\xff\""), "2:10: invalid UTF-8 in a string"},
    {"NUL", Profile(std::string("\"fans\": \"a\0\"", 12)), "2:11: a NUL character in a string"},
    {"NUL escaped", Profile(R"("fans": "a\u0000")"), "2:9: a NUL character in a string"},
    {"control character", Profile("\"fans\": \"a\t\""),
     "2:11: a control character in a string: write it as \\n, \\t or \\u00XX"},
    {"unknown escape", Profile(R"("fans": "\q")"),
     "2:11: an unknown escape in a string (JSON knows \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)"},
    {"short \\u", Profile(R"("fans": "\u12")"), "2:14: \\u needs four hex digits"},
    {"lone surrogate", Profile(R"("fans": "\ud800")"), "2:16: a lone surrogate in \\u: one of a pair \\uD8XX\\uDCXX"},
    {"unclosed string", Profile(R"("fans": "abc)"), "2:9: a string without its closing quote"},
    {"unknown key", Profile(R"("colour": 1)"), "2:1: unknown key \"colour\" in the profile"},
    {"wrong type", Profile(R"("fans": {})"), "2:9: the profile: an array was expected for \"fans\", not an object"},
    {"not an object", Profile(R"("load": 5)"), "2:9: the load: an object was expected, not a number"},
    {"missing field", Profile(R"("fans": [{"label": "f"}])"), "2:10: fan \"f\" misses the field \"duty\""},
    {"out of range", Voltage(R"("nominal": 1, "band": 300)"),
     "2:83: voltage \"V\": \"band\" is 300, out of range (0 to 255)"},
    {"no integer", Voltage(R"("nominal": 1, "bank": 0.5)"),
     "2:83: voltage \"V\": an integer (or \"0x\" hex text) was expected for \"bank\", not a number"},
    {"another version", R"({"velmsim-board": 2})", "1:19: not a board profile of version 1 (\"velmsim-board\": 1)"},
    {"bad name", R"({"velmsim-board": 1, "name": "a b"})",
     "1:30: the profile: a name is 1 to 64 letters, digits, '.', '_' or '-'"},
    {"unknown choice", Temperature(R"("register": 80, "encoding": "word")"),
     "2:238: temperature \"t\": \"encoding\" is \"byte\", \"word-be\" or \"word-le\", not \"word\""},
    {"no fan labelled so", Temperature(R"("register": 80)", "t", "g"),
     "2:195: temperature \"t\": no fan is labelled \"g\""},
    {"two parts on one register", Temperature(R"("register": "0x60")"),
     "2:10: two parts on one register: ec 0x60 is temperature \"t\" and the duty of fan \"f\""},
    {"a label twice", Temperature(R"("register": 80)", "f"), "2:10: two parts are labelled \"f\""},
    {"16 bits at the last register", Temperature(R"("register": 255, "encoding": "word-le")"),
     "2:143: temperature \"t\": register out of range: a 16-bit value needs two registers"},
    {"a living part in another bank", Voltage(R"("nominal": 1, "bank": 1)"),
     "2:83: voltage \"V\": register out of range: living parts are in bank 0"},
    {"nominal past a byte", Voltage(R"("nominal": 3)"),
     "2:72: voltage \"V\": the nominal value does not fit the register's steps"},
    {"a range upside down", Profile(kFan).replace(Profile(kFan).find("[500, 2000]"), 11, "[2000, 500]"),
     "2:101: fan \"f\": \"rpm\": the range's LOW is above its HIGH"},
    {"a range of three", Profile(kFan).replace(Profile(kFan).find("[500, 2000]"), 11, "[1, 2, 3]"),
     "2:101: fan \"f\": \"rpm\": a range [LOW, HIGH] was expected"},
    {"no such space", Profile(R"("registers": [{"space": "rom", "first": 0, "values": []}])"),
     "2:25: register block 0: no register space is called \"rom\""},
    {"values past the end", Block(R"("first": 255, "values": [1, 2])"),
     "2:67: register block 0: register out of range: the values run past the space's end"},
    {"a bank the board lacks",
     Profile(R"("registers": [{"space": "hwm", "selectors": {"BANK": 16}, "first": 0, "values": []}])"),
     "2:54: the selectors of register block 0: \"BANK\" is 16, out of range (0 to 15)"},
    {"fixed contents under a living part",
     Profile(kFan + R"(, "registers": [{"space": "ec", "selectors": {"BANK": 0}, "first": 95, "values": [1, 2]}])"),
     "2:140: two parts on one register: ec 0x60 is the duty of fan \"f\" and register block 0 (null there leaves it to "
     "the part)"},
    {"last does not match", Block(R"("first": 0, "values": [1, 2], "last": 2)"),
     "2:96: register block 0: \"last\" does not match \"first\" and the values"},
};

TEST(ProfileReader, EachMistakeIsToldWithItsPlace)
{
    for (const BadProfile& c : kBadProfiles) {
        // The name serves as the prefix of the message; the text comes from memory, so no file
        // called bad.json has to exist.
        const velmsim::ProfileLoad load = ParseBoardProfile(c.text, "bad.json");
        EXPECT_FALSE(load.profile) << c.what;
        // The whole message is compared, so a changed word, line or column fails its row. EXPECT
        // instead of ASSERT lets the rows after a failing one still run.
        EXPECT_EQ(load.problem, std::string("bad.json:") + c.problem) << c.what;
    }
    // The padding is white space, which JSON allows between members, so the size is the one reason
    // to refuse this text. The spaces alone fill the limit and the rest goes over it. The place is
    // 1:1 because the length is at fault and no single character.
    const std::string tooLarge = Profile(std::string(velmsim::kMaxProfileBytes, ' ') + R"("fans": [])");
    EXPECT_EQ(ParseBoardProfile(tooLarge, "big.json").problem,
              "big.json:1:1: the text is larger than the 262144 bytes it may be");
}

TEST(ProfileReader, TakesAByteOrderMarkAndEscapesAndPlacesAsWithoutTheMark)
{
    const std::string good = Profile(R"("voltages": [{"label": "\u00b5V \ud83d\ude00", "space": "h\u0077m", )"
                                     R"("register": 48, "nominal": 1}])");
    // EF BB BF is the byte-order mark in UTF-8. Both texts must give the same profile, so the mark
    // may be neither refused nor taken for content.
    for (const std::string& text : {good, "\xEF\xBB\xBF" + good}) {
        const velmsim::ProfileLoad load = ParseBoardProfile(text, "good.json");
        ASSERT_TRUE(load.profile) << load.problem;
        ASSERT_EQ(load.profile->voltages.size(), 1u);
        // U+00B5 becomes the two bytes C2 B5. The surrogate pair D83D DE00 joins into the one
        // character U+1F600, four bytes in UTF-8, and not into two characters of three bytes each.
        EXPECT_EQ(load.profile->voltages[0].label, "\xC2\xB5V \xF0\x9F\x98\x80");
        EXPECT_EQ(load.profile->voltages[0].at.space, velmsim::LivingSpace::Hwm);
    }
    // The same place, 2:1, that the table expects for this mistake without a mark.
    EXPECT_EQ(ParseBoardProfile("\xEF\xBB\xBF" + Profile(R"("colour": 1)"), "bom.json").problem,
              "bom.json:2:1: unknown key \"colour\" in the profile");
}

// At the limit a profile is read; one byte past it, refused before it is parsed.
TEST(ProfileReader, AProfileAtItsSizeLimitIsReadAndOnePastItIsRefused)
{
    const std::string base = Profile(R"("fans": [])");
    // The padding goes inside the object, before its closing brace. With a base of n bytes and a
    // limit of M, n - 1 bytes, M - n spaces and the brace make exactly M.
    const std::string atLimit =
        base.substr(0, base.size() - 1) + std::string(velmsim::kMaxProfileBytes - base.size(), ' ') + "}";
    // Checks the sum above, since a text of another length would leave the limit itself untested.
    ASSERT_EQ(atLimit.size(), velmsim::kMaxProfileBytes);
    EXPECT_TRUE(ParseBoardProfile(atLimit, "limit.json").profile) << ParseBoardProfile(atLimit, "limit.json").problem;
    // A space after the closing brace is still valid JSON, so this refusal comes from the one
    // extra byte and not from the syntax.
    EXPECT_FALSE(ParseBoardProfile(atLimit + " ", "past.json").profile);
}

}  // namespace
