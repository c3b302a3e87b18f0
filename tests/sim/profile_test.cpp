// Board profiles through the control interface: the default exported and
// loaded again, another board driven by a host's fan loop through the
// library, profiles that cannot be used, and faults named by export.
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives back the path of a file that is complete and closed. A second call with the same name
// replaces the first file's text, which the loop over bad profiles relies on.
std::filesystem::path WriteProfile(const std::string& name, const std::string& text)
{
    // The process id keeps test processes running side by side from writing over each other's
    // files.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmsim_" + std::to_string(GetCurrentProcessId()) + "_" + name);
    // Binary mode keeps each newline a single byte, so an exported profile can be compared byte
    // for byte later. The unnamed stream is destroyed at the end of this statement, which flushes
    // and closes the file before anyone loads it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Asks twice: the first call, without a buffer, tells the length, and the second fills the text.
// The length leaves out the terminator, hence one character more in the buffer and the resize that
// drops it again. The name "default" takes a buffer of 8 and ends as 7 characters.
std::wstring BoardProblem()
{
    std::wstring text(VelmSim_BoardProblem(nullptr, 0) + 1, L'\0');
    text.resize(VelmSim_BoardProblem(text.data(), text.size()));
    return text;
}

std::wstring BoardName()
{
    std::wstring text(VelmSim_BoardName(nullptr, 0) + 1, L'\0');
    text.resize(VelmSim_BoardName(text.data(), text.size()));
    return text;
}

// The same two calls in plain char, so the exported JSON can go to WriteProfile without a
// conversion.
std::string BoardProfile()
{
    std::string text(VelmSim_BoardProfile(nullptr, 0) + 1, '\0');
    text.resize(VelmSim_BoardProfile(text.data(), text.size()));
    return text;
}

// Tells about the latest VelmSim_Inject, so read it before the next one; after a fault that was
// accepted it is empty.
std::wstring InjectProblem()
{
    std::wstring text(VelmSim_InjectProblem(nullptr, 0) + 1, L'\0');
    text.resize(VelmSim_InjectProblem(text.data(), text.size()));
    return text;
}

// Cuts each wide character down to one char, which is right for ASCII text. It serves to compare
// and print messages.
std::string Narrow(const std::wstring& wide)
{
    return std::string(wide.begin(), wide.end());
}

// Both living banks, every tenth of a second for two minutes of board time,
// with a duty written after half a minute.
std::vector<unsigned> TwoMinutes()
{
    // With the clock frozen, board time moves just by VelmSim_AdvanceClock, so a slow machine
    // reads the same values as a fast one. Call this on a freshly reset or loaded board: the
    // loop's ms is the board's time only if the clock starts at 0.
    VelmSim_FreezeClock(TRUE);
    std::vector<unsigned> readings;
    for (uint32_t ms = 0; ms <= 120000; ms += 100) {
        // Written before this step's readings are taken, so the sample at 30 s is the first that
        // can show it. Both runs must write at the same point or their readings could not be
        // compared.
        if (ms == 30000) VelmSim_Poke(VELMSIM_EC, 0, 0x60, 80);
        for (VelmSimSpace space : {VELMSIM_HWM, VELMSIM_EC})
            for (uint32_t index = 0; index < 256; ++index) readings.push_back(unsigned(VelmSim_Peek(space, 0, index)));
        // Advancing after the readings makes the first sample the board's state at time 0. There
        // are 1201 samples of 512 registers each, the one at 120000 ms included.
        VelmSim_AdvanceClock(100);
    }
    return readings;
}

TEST(BoardProfile, TheDefaultExportedAndLoadedAgainGivesTheSameReadings)
{
    VelmSim_Reset();
    EXPECT_EQ(BoardName(), L"default");
    // The duty is poked during this run and the profile exported after it. The second run must
    // still match from its first reading, so the export has to describe the board's starting state
    // and not its present one.
    const std::vector<unsigned> builtIn = TwoMinutes();
    const std::filesystem::path exported = WriteProfile("default.json", BoardProfile());
    ASSERT_TRUE(VelmSim_LoadBoard(exported.wstring().c_str())) << Narrow(BoardProblem());
    EXPECT_EQ(BoardProblem(), L"");
    EXPECT_EQ(VelmSim_ClockMs(), 0u) << "a loaded board starts afresh";
    // Equal readings also need any noise of the board to repeat itself from a fresh start.
    EXPECT_EQ(TwoMinutes(), builtIn);
    // Exporting the loaded board must give back the very bytes it was loaded from. The unnamed
    // file stream lives until the end of the full expression, long enough for the iterators that
    // read its buffer.
    EXPECT_EQ(BoardProfile(),
              std::string(std::istreambuf_iterator<char>(std::ifstream(exported, std::ios::binary).rdbuf()), {}));
}

// A board whose fan sits elsewhere: its duty a raw 0-255, inverted (0 is
// full speed), its speed little-endian rpm; no load and no noise, so the
// only thing that moves is what the host's loop does.
constexpr char kElsewhere[] = R"({
  "velmsim-board": 1,
  "name": "elsewhere",
  "identification": {"maker": "Other", "product": "Board 2", "bios": "2.0"},
  "fans": [{"label": "CPU fan", "duty": {"space": "ec", "register": "0xa0", "max": 255, "inverted": true,
            "initial": 160}, "speed": [{"space": "ec", "register": "0xa4", "encoding": "rpm-le"}],
            "rpm": [800, 3800], "lag": 1}],
  "temperatures": [{"label": "CPU", "space": "ec", "register": "0xb0", "celsius": 50, "fan": "CPU fan",
                    "cooling": 20, "lag": 4}]
})";

// These repeat the registers written as hex text in the profile above and have to change with it.
// The speed takes two registers, its low byte at 0xA4 and its high byte at 0xA5.
constexpr uint8_t kDutyRegister = 0xA0, kSpeedRegister = 0xA4, kCpuRegister = 0xB0;

// The sample host's fan curve: 30 deg C and below 20 %, 50 and above 100 %.
unsigned DutyFor(unsigned celsius)
{
    // Both ends are tested first, which also keeps celsius - 30 from wrapping around below 30. The
    // slope of 4 meets them without a jump: 31 gives 24, 40 gives 60 and 49 gives 96.
    return celsius <= 30 ? 20 : celsius >= 50 ? 100 : 20 + (celsius - 30) * 4;
}

TEST(BoardProfile, AnotherBoardDrivesTheSampleHostsFanLoop)
{
    // Needed because this test goes through the library's own calls, such as read_ec; tests that
    // use just the VelmSim_ functions do without it.
    ASSERT_TRUE(VelmSim_Activate());
    VelmSim_FreezeClock(TRUE);
    ASSERT_TRUE(VelmSim_LoadBoard(WriteProfile("elsewhere.json", kElsewhere).wstring().c_str()))
        << Narrow(BoardProblem());
    EXPECT_EQ(BoardName(), L"elsewhere");
    uint8_t first = 0;
    ASSERT_TRUE(read_ec(kCpuRegister, &first));
    EXPECT_EQ(first, 50);
    unsigned startRpm = 0, rpm = 0;
    uint8_t celsius = first;
    // Each pass is one second of a host's loop: read the temperature, set the duty, read the
    // speed, let time pass. The first pass reads the speed before the clock has moved, so it still
    // shows the initial duty although a new one was just written.
    for (int second = 0; second <= 12; ++second) {
        ASSERT_TRUE(read_ec(kCpuRegister, &celsius));
        const unsigned percent = DutyFor(celsius);
        // Turns percent into the board's inverted raw duty: 100 % becomes 0, 60 % becomes 102 and
        // 20 % becomes 204.
        ASSERT_TRUE(write_ec(kDutyRegister, uint8_t(255 - percent * 255 / 100)));
        const uint8_t banks[2] = {0, 0}, indexes[2] = {kSpeedRegister, kSpeedRegister + 1};
        uint8_t bytes[2];
        // One burst fetches both halves of the speed.
        ASSERT_TRUE(burst_read_ec(banks, indexes, 2, bytes));
        rpm = unsigned(bytes[1]) << 8 | bytes[0];
        if (second == 0) startRpm = rpm;
        VelmSim_AdvanceClock(1000);
    }
    // A raw 160 of 255, inverted, asks for about 0.373 of the range from 800 to 3800, so the fan
    // starts at 800 + 1118 = 1918 rpm.
    EXPECT_EQ(startRpm, 800u + unsigned(3000 * (1 - 160 / 255.0) + 0.5)) << "the inverted initial duty";
    EXPECT_GT(rpm, startRpm + 500) << "the fan followed the host's duty";
    EXPECT_LT(celsius, first - 5) << "and cooled the CPU";
}

// Holds only if a board starts in balance, with its fan already at the speed of the initial duty
// and its temperature at the given value. Otherwise the two lags would show as registers creeping
// during the first seconds.
TEST(BoardProfile, WithoutLoadAndNoiseABoardHoldsStill)
{
    VelmSim_FreezeClock(TRUE);
    ASSERT_TRUE(VelmSim_LoadBoard(WriteProfile("still.json", kElsewhere).wstring().c_str()));
    auto banks = [] {
        std::vector<unsigned> readings;
        for (VelmSimSpace space : {VELMSIM_HWM, VELMSIM_EC})
            for (uint32_t index = 0; index < 256; ++index) readings.push_back(unsigned(VelmSim_Peek(space, 0, index)));
        return readings;
    };
    const std::vector<unsigned> start = banks();
    for (int second = 1; second <= 120; ++second) {
        VelmSim_AdvanceClock(1000);
        // Compared with the start and not with the second before, so a slow drift adds up until it
        // is seen.
        ASSERT_EQ(banks(), start) << "at " << second << " s: no register moves unless the host writes";
    }
}

struct BadProfile {
    const char* what;
    std::string text;
    // Some of these give line and column and others just the message, since the test looks for the
    // text anywhere behind the path.
    const char* problem;  // after "PATH:"
};

// A valid profile with one member replaced or added.
std::string Profile(const std::string& members)
{
    return "{\"velmsim-board\": 1, \"name\": \"bad\",\n"
           "\"identification\": {\"maker\": \"m\", \"product\": \"p\", \"bios\": \"b\"}" +
           members + "}";
}

const std::string kFan = "\"fans\": [{\"label\": \"fan\", \"duty\": {\"space\": \"ec\", \"register\": 96, "
                         "\"initial\": 30}, \"speed\": [], \"rpm\": [500, 2000], \"lag\": 1}]";

TEST(BoardProfile, AProfileThatCannotBeUsedIsReportedAndNotUsedAtAll)
{
    const BadProfile cases[] = {
        {"unknown key", Profile(",\n  \"colour\": 1"), "3:3: unknown key \"colour\" in the profile"},
        {"wrong type", "{\"velmsim-board\": 1, \"name\": 5}",
         "1:30: the profile: a string was expected for \"name\", not a number"},
        {"register out of range",
         Profile(",\n" + kFan +
                 ", \"voltages\": [{\"label\": \"V\", \"space\": \"hwm\", "
                 "\"register\": 256, \"nominal\": 1}]"),
         "voltage \"V\": \"register\" is 256, out of range (0 to 255)"},
        {"two parts on one register",
         Profile(",\n" + kFan +
                 ",\n\"temperatures\": [{\"label\": \"t\", \"space\": "
                 "\"ec\", \"register\": \"0x60\", \"celsius\": 40, \"fan\": \"fan\", "
                 "\"lag\": 5}]"),
         "two parts on one register: ec 0x60 is temperature \"t\" and the duty of fan \"fan\""},
        {"missing field",
         Profile(",\n" + kFan +
                 ",\n\"temperatures\": [{\"label\": \"t\", \"space\": \"ec\", "
                 "\"register\": 80, \"celsius\": 40, \"fan\": \"fan\"}]"),
         "temperature \"t\" misses the field \"lag\""},
        {"no such fan",
         Profile(",\n" + kFan +
                 ",\n\"temperatures\": [{\"label\": \"t\", \"space\": \"ec\", "
                 "\"register\": 80, \"celsius\": 40, \"fan\": \"pump\", \"lag\": 5}]"),
         "no fan is labelled \"pump\""},
        {"fixed contents past the end",
         Profile(",\n\"registers\": [{\"space\": \"hwm\", \"selectors\": {\"BANK\": 0}, "
                 "\"first\": 255, \"values\": [1, 2]}]"),
         "register out of range: the values run past the space's end"},
        {"another version", "{\"velmsim-board\": 2}", "1:19: not a board profile of version 1"},
        {"cut short", "{\"velmsim-board\": 1,", "1:21: the text ends where a key should stand"},
    };
    VelmSim_Reset();
    VelmSim_FreezeClock(TRUE);
    // Moves the clock off 0. Loading a board sets it back to 0, so a refused profile that was
    // partly taken over would show in the checks below.
    VelmSim_AdvanceClock(5000);
    const uint64_t before = VelmSim_Peek(VELMSIM_EC, 0, 0x62);
    for (const BadProfile& c : cases) {
        const std::filesystem::path path = WriteProfile("bad.json", c.text);
        EXPECT_FALSE(VelmSim_LoadBoard(path.wstring().c_str())) << c.what;
        const std::string problem = Narrow(BoardProblem());
        // Searching backwards from position 0 can match just at the very start, so this asks
        // whether the message begins with the path.
        EXPECT_EQ(problem.rfind(path.string() + ":", 0), 0u) << c.what << ": " << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(BoardName(), L"default") << c.what << ": the board stays as it was";
        EXPECT_EQ(VelmSim_ClockMs(), 5000u) << c.what;
        EXPECT_EQ(VelmSim_Peek(VELMSIM_EC, 0, 0x62), before) << c.what;
    }
    // A file that cannot be opened has no line or column to tell, so its message goes straight
    // from the name to the reason.
    EXPECT_FALSE(VelmSim_LoadBoard(L"no such profile.json"));
    EXPECT_NE(Narrow(BoardProblem()).find("no such profile.json: the board profile cannot be read"), std::string::npos);
}

TEST(FaultNames, AFaultNamedByAnExportReachesItsCallsAndAnUnknownNameIsRefused)
{
    ASSERT_TRUE(VelmSim_Activate());
    VelmSim_Reset();
    uint8_t value = 0;
    ASSERT_TRUE(read_ec(0x50, &value));
    // The last argument is how many calls fail: 0 lets the fault stand until it is cleared, so
    // both reads below fail, while 1 further down spends it on a single call.
    EXPECT_TRUE(VelmSim_Inject(VELMSIM_EXEC_METHOD, L"read_ec", VELMSIM_FAIL, 0, 0));
    EXPECT_EQ(InjectProblem(), L"");
    EXPECT_FALSE(read_ec(0x50, &value)) << "read_ec's method failed";
    EXPECT_FALSE(read_ec_thread(0x50, &value)) << "read_ec_thread calls the same method";
    EXPECT_TRUE(read_hwm(0, 0x20, &value)) << "other exports are unharmed";
    // The three are the read before the fault and the two that failed, so failed calls count as
    // well, and those of read_ec_thread count under the method it shares with read_ec. Another EC
    // read above this line would change the number.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, L"read_ec"), 3u) << "calls are counted by the export's name too";
    VelmSim_ClearFaults();

    // Named by the threaded export but met by the plain one: the fault sits on the method they
    // share, not on the export.
    EXPECT_TRUE(VelmSim_Inject(VELMSIM_EXEC_METHOD, L"burst_read_hwm_thread", VELMSIM_FAIL, 0, 1));
    const uint8_t banks[1] = {0}, indexes[1] = {0x20};
    EXPECT_FALSE(burst_read_hwm(banks, indexes, 1, &value)) << "the plain and threaded bursts share a method";
    EXPECT_TRUE(burst_read_hwm(banks, indexes, 1, &value)) << "once only";
    EXPECT_TRUE(VelmSim_Inject(VELMSIM_GET_METHOD, L"TOVA_HW_FUN21", VELMSIM_FAIL, 0, 1)) << "a method's own name";
    VelmSim_ClearFaults();

    // Names refused for different reasons: misspelt ones, exports for which the fault would match
    // nothing, a name given to a call that has none, and a call number outside the enumeration.
    const struct {
        VelmSimCall call;
        const wchar_t* name;
        const char* problem;
    } refused[] = {
        {VELMSIM_EXEC_METHOD, L"read_ecc", "\"read_ecc\" is neither an export that calls the firmware"},
        {VELMSIM_EXEC_METHOD, L"burst_read_sio_thread", "would match nothing"},
        {VELMSIM_EXEC_METHOD, L"read_smbus_byte", "would match nothing"},
        {VELMSIM_GET, L"Dataa", "\"Dataa\" is neither InstanceName nor a parameter"},
        {VELMSIM_NEXT, L"read_ec", "this call has no name"},
        {VelmSimCall(99), nullptr, "no such call"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(VelmSim_Inject(r.call, r.name, VELMSIM_FAIL, 0, 0)) << r.problem;
        EXPECT_NE(Narrow(InjectProblem()).find(r.problem), std::string::npos) << Narrow(InjectProblem());
    }
    // A refused fault must leave nothing behind, or this read would fail.
    EXPECT_TRUE(read_ec(0x50, &value)) << "nothing was injected";
}

}  // namespace
