// A board profile: a board described as data (JSON, "velmsim-board": 1).
// Its identification, fixed register contents of any space, and the living
// parts the simulated board moves: temperature sensors, fans, voltages, the
// load pattern and the noise.  Portable C++ with no Windows header: velmctl
// reads profiles as maps of a real board, and the reader is fuzzed natively.
// The schema is described in the README; sim/boards/default.json is the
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

enum class TemperatureEncoding { Byte, WordBigEndian, WordLittleEndian };

struct TemperatureSensor {
    std::string label;
    LivingRegister at;
    TemperatureEncoding encoding = TemperatureEncoding::Byte;
    double scale = 1;        // degrees per raw unit (16-bit encodings)
    double celsius = 0;      // at time 0, in balance with the initial duties and load
    double loadGain = 0;     // degrees more at full load than at time 0's load
    size_t fan = 0;          // the fans row whose airflow cools it
    double coolingGain = 0;  // degrees less from the initial airflow to full airflow
    double lagSeconds = 1;
};

enum class SpeedEncoding { RpmBigEndian, RpmLittleEndian, Tachometer };

struct SpeedRegister {
    LivingRegister at;
    SpeedEncoding encoding = SpeedEncoding::RpmBigEndian;
    double constant = 0;  // Tachometer: count = constant / rpm, one byte, 0xFF at and below constant / 255
};

struct Fan {
    std::string label;
    LivingRegister duty;
    unsigned dutyMax = 100;     // raw duty range 0..dutyMax (100 or 255); above counts as dutyMax
    bool dutyInverted = false;  // raw 0 is full speed
    unsigned initialDuty = 0;   // raw
    std::vector<SpeedRegister> speeds;
    double minRpm = 0, maxRpm = 0;  // at no duty and at full duty, linear between
    double lagSeconds = 1;
};

struct Voltage {
    std::string label;
    LivingRegister at;
    double stepVolts = 0.008;  // one raw step at the pin
    double divider = 1;        // the rail is divider times the pin's voltage
    double nominalVolts = 0;   // the rail at time 0 and no load
    double bandSteps = 0;      // the noise wanders this many steps either way
    double droopSteps = 0;     // steps less at full load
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
// The registers a part occupies: one for a byte, two for 16 bits.
std::vector<LivingRegister> RegistersOf(const TemperatureSensor& sensor);
std::vector<LivingRegister> RegistersOf(const SpeedRegister& speed);

}  // namespace velmsim
