// A board profile: a board described as data (JSON, "velmsim-board": 1).
// Its identification, fixed register contents of any space, and the living
// parts the simulated board moves: temperature sensors, fans, voltages, the
// load pattern and the noise.  Portable C++ with no Windows header: velmctl
// reads profiles as maps of a real board, and the reader is fuzzed natively.
// The schema is described in docs/profiles.md (and sim/boards/
// board-profile.schema.json); sim/boards/default.json is the
// board the simulated firmware has when none is named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmsim {

constexpr int kProfileVersion = 1;

// A register of bank 0 of the hardware monitor or the embedded controller,
// where the living parts are.
enum class LivingSpace : uint8_t { Hwm, Ec };

struct LivingRegister {
    LivingSpace space = LivingSpace::Hwm;
    uint8_t index = 0;
    bool operator==(const LivingRegister&) const = default;
};

// How a reading's bytes make its raw number: one byte, or 16 bits from its
// register on (big-endian: the register holds the high byte).
enum class RawEncoding { Byte, WordBigEndian, WordLittleEndian };
using TemperatureEncoding = RawEncoding;

// A reading's limits in its unit, as lm-sensors' min, max and crit: the
// reading is in alarm below min, above max or at crit and above.
struct Limits {
    std::optional<double> min, max, crit;
    bool operator==(const Limits&) const = default;
};

struct TemperatureSensor {
    std::string label;
    LivingRegister at;
    TemperatureEncoding encoding = TemperatureEncoding::Byte;
    bool isSigned = false;  // two's complement
    double scale = 1;       // degrees per raw unit: the resolution (1, 0.5, 0.125, 1/256 ...)
    double offset = 0;      // degrees at raw 0: celsius = raw * scale + offset
    // A register whose bits from the top are the fraction of a degree
    // (0x80 is 0.5), counted in steps of fractionResolution.
    std::optional<LivingRegister> fraction;
    double fractionResolution = 0.125;
    double celsius = 0;            // at time 0, in balance with the initial duties and load
    double loadGain = 0;           // degrees more at full load than at time 0's load
    size_t fan = 0;                // the fans row whose airflow cools it
    std::vector<size_t> moreFans;  // other fans rows that cool it too: their airflows count as the mean
    double coolingGain = 0;        // degrees less from the initial airflow to full airflow
    double lagSeconds = 1;
    Limits limits;
};

enum class SpeedEncoding {
    RpmBigEndian,
    RpmLittleEndian,
    Tachometer,  // one byte: count = constant / rpm
    RpmByte,     // one byte of rpm (times factor)
    TachometerBigEndian,
    TachometerLittleEndian,
};

struct SpeedRegister {
    LivingRegister at;
    SpeedEncoding encoding = SpeedEncoding::RpmBigEndian;
    // Tachometer forms: count (or period) = constant / rpm; 0 and all ones
    // are a fan too slow to count, a stopped fan.
    double constant = 0;
    double factor = 1;  // rpm forms: rpm per raw unit
};

// The register that switches a fan between the host's duty (manual) and
// the firmware's own curve (automatic).
struct FanMode {
    LivingRegister at;
    uint8_t manual = 1, automatic = 0;
    bool initialAutomatic = true;  // the register's value at time 0
};

// What the firmware does with a fan in automatic mode: its duty follows
// the source temperature along points (degrees, percent of the duty
// range), linear between them and flat beyond the ends.
struct CurvePoint {
    double celsius = 0, percent = 0;
    bool operator==(const CurvePoint&) const = default;
};
struct FirmwareCurve {
    size_t source = 0;  // the temperatures row
    std::vector<CurvePoint> points;
};

struct Fan {
    std::string label;
    LivingRegister duty;
    RawEncoding dutyEncoding = RawEncoding::Byte;
    unsigned dutyMin = 0;       // raw duty range dutyMin..dutyMax; outside counts as its nearer end
    unsigned dutyMax = 100;     // (100 or 255 in one byte, up to 65535 in two)
    bool dutyInverted = false;  // dutyMin is full speed
    unsigned initialDuty = 0;   // raw
    std::vector<SpeedRegister> speeds;
    double minRpm = 0, maxRpm = 0;  // at no duty and at full duty, linear between; 0: the fan stands
    double lagSeconds = 1;
    Limits limits;                       // of its speed, in rpm
    std::optional<FanMode> mode;         // none: the fan always follows the duty register
    std::optional<unsigned> restore;     // a raw duty that hands the fan back to the firmware
    std::optional<FirmwareCurve> curve;  // automatic mode's; needed by a mode or a restore duty
};

struct Voltage {
    std::string label;
    LivingRegister at;
    RawEncoding encoding = RawEncoding::Byte;
    double stepVolts = 0.008;  // one raw step at the pin (0.001: a reading in millivolts)
    double divider = 1;        // the rail is divider times the pin's voltage
    double offset = 0;         // volts at raw 0: volts = raw * step * divider + offset
    double nominalVolts = 0;   // the rail at time 0 and no load
    double bandSteps = 0;      // the noise wanders this many steps either way
    double droopSteps = 0;     // steps less at full load
    Limits limits;
};

// Idle stretches at a low load and bursts at a high one, each of a length
// drawn from the seed.  Absent or off: no load at all.
struct LoadPattern {
    bool on = false;
    double idleSeconds[2] = {5, 40};
    double burstSeconds[2] = {2, 60};
    double idleLoad[2] = {0, 0.1};
    double burstLoad[2] = {0.6, 1};
};

// Absent or off: readings hold still apart from the load and the duties.
struct Noise {
    bool on = false;
    double tachometerRpm = 0;       // fan speeds jitter this many rpm either way
    double temperatureCelsius = 0;  // temperatures flicker this much either way, with hysteresis
};

// Fixed contents: a velmctl dump --json object.  Values from first on;
// nothing where the dump could not read the register.
struct FixedBlock {
    std::string space;                // a space as velmctl names it
    std::vector<uint32_t> selectors;  // in the space's order (BANK; BUS DEV FUNC; ...)
    uint64_t first = 0;
    std::vector<std::optional<uint8_t>> values;
};

struct BoardProfile {
    std::string name;
    std::string maker, product, bios;
    std::vector<FixedBlock> registers;
    std::vector<TemperatureSensor> temperatures;
    std::vector<Fan> fans;
    std::vector<Voltage> voltages;
    LoadPattern load;
    Noise noise;
};

// A register space of fixed contents: its selectors' names and largest
// values, and the registers behind one selector.
struct FixedSpace {
    std::string_view name;
    std::vector<std::pair<std::string_view, uint32_t>> selectors;
    uint64_t size;
};
const std::vector<FixedSpace>& FixedSpaces();
const FixedSpace* FindFixedSpace(std::string_view name);

struct ProfileLoad {
    std::optional<BoardProfile> profile;  // nothing when the text is no valid profile
    std::string problem;                  // "SOURCE:LINE:COLUMN: what is wrong", when it is not
};

// The most a profile may be: a board of a few hundred parts and register
// dumps of its chips is a few dozen KiB.
constexpr uint64_t kMaxProfileBytes = 256 << 10;

// source names the text in a problem (a path, "the built-in board").
ProfileLoad ParseBoardProfile(std::string_view text, std::string_view source, uint64_t maxBytes = kMaxProfileBytes);

// A profile file: its size checked before it is read; a problem names the
// file as source, and why it cannot be read ("...: No such file or directory").
ProfileLoad LoadBoardProfileFile(const std::filesystem::path& path, std::string_view source);

// The profile as JSON, in the schema's key order; parsing it gives the same profile.
std::string BoardProfileJson(const BoardProfile& profile);

// Tells profiles apart in a state file: a hash of the profile's JSON.
uint64_t BoardProfileHash(const BoardProfile& profile);

// The board the simulated firmware has when none is named (sim/boards/default.json).
const BoardProfile& DefaultBoardProfile();
extern const char kDefaultBoardJson[];

std::string_view NameOf(LivingSpace space);
// The registers a part occupies: one for a byte, two for 16 bits (and a
// temperature's fraction register).
std::vector<LivingRegister> RegistersOf(const TemperatureSensor& sensor);
std::vector<LivingRegister> RegistersOf(const SpeedRegister& speed);
std::vector<LivingRegister> RegistersOf(const Voltage& voltage);
// A fan's duty register (one or two), then its mode register if it has one.
std::vector<LivingRegister> RegistersOf(const Fan& fan);
// Two bytes of an encoding, or one.
bool IsWord(RawEncoding encoding);
// The bytes a speed's form takes: one table, for the registers a fan
// claims and for the decoding alike.
RawEncoding RawEncodingOf(SpeedEncoding encoding);
bool IsWord(SpeedEncoding encoding);
bool IsTachometer(SpeedEncoding encoding);
// The encodings' names in the profile, in the enums' order.
const std::vector<std::string_view>& RawEncodingNames();
const std::vector<std::string_view>& SpeedEncodingNames();
std::string_view EncodingName(RawEncoding encoding);
std::string_view EncodingName(SpeedEncoding encoding);

}  // namespace velmsim
