// The board profile's spaces and parts; the reader is board_profile_read.cpp,
// the writer board_profile_write.cpp.
// Included from beside it: native builds (the fuzzers) put only the tree's root on the include path.
#include "board_profile.h"

#include "spaces.h"

namespace velmsim {

// Built once, at the first call, and not changed after, so the pointers FindFixedSpace gives out
// stay good.
const std::vector<FixedSpace>& FixedSpaces()
{
    // The register model's byte spaces, with the selectors the firmware accepts.
    static const std::vector<FixedSpace> spaces = [] {
        std::vector<FixedSpace> fixed;
        for (const SpaceRow& row : Spaces()) {
            // A row of size 0 has no registers to fill. Leaving it out also keeps size - 1 in
            // ReadFixedBlock from wrapping.
            if (row.size == 0) continue;
            FixedSpace space{row.name, {}, row.size};
            for (const Selector& selector : row.selectors) space.selectors.emplace_back(selector.name, selector.max);
            fixed.push_back(std::move(space));
        }
        return fixed;
    }();
    return spaces;
}

const FixedSpace* FindFixedSpace(std::string_view name)
{
    for (const FixedSpace& space : FixedSpaces())
        if (space.name == name) return &space;
    return nullptr;
}

std::string_view NameOf(LivingSpace space)
{
    return space == LivingSpace::Hwm ? "hwm" : "ec";
}

// A name's position is its enum value, both ways: EncodingName indexes by the enum and the profile
// reader casts the chosen position back. A new encoding goes to the same place in both.
const std::vector<std::string_view>& RawEncodingNames()
{
    static const std::vector<std::string_view> names = {"byte", "word-be", "word-le"};
    return names;
}

const std::vector<std::string_view>& SpeedEncodingNames()
{
    static const std::vector<std::string_view> names = {"rpm-be",   "rpm-le",        "tachometer",
                                                        "rpm-byte", "tachometer-be", "tachometer-le"};
    return names;
}

std::string_view EncodingName(RawEncoding encoding)
{
    return RawEncodingNames()[size_t(encoding)];
}

std::string_view EncodingName(SpeedEncoding encoding)
{
    return SpeedEncodingNames()[size_t(encoding)];
}

bool IsWord(RawEncoding encoding)
{
    return encoding != RawEncoding::Byte;
}

RawEncoding RawEncodingOf(SpeedEncoding encoding)
{
    switch (encoding) {
    case SpeedEncoding::RpmBigEndian:
    case SpeedEncoding::TachometerBigEndian:
        return RawEncoding::WordBigEndian;
    case SpeedEncoding::RpmLittleEndian:
    case SpeedEncoding::TachometerLittleEndian:
        return RawEncoding::WordLittleEndian;
    case SpeedEncoding::Tachometer:
    case SpeedEncoding::RpmByte:
        return RawEncoding::Byte;
    }
    // Reached only by a value that is none of the enumerators; without a default label a compiler
    // can warn of a case left out.
    return RawEncoding::Byte;
}

bool IsWord(SpeedEncoding encoding)
{
    return IsWord(RawEncodingOf(encoding));
}

bool IsTachometer(SpeedEncoding encoding)
{
    return encoding == SpeedEncoding::Tachometer || encoding == SpeedEncoding::TachometerBigEndian ||
           encoding == SpeedEncoding::TachometerLittleEndian;
}

namespace {

// A word at 0x62 gives 0x62 and 0x63, whichever of the two holds the high byte.
std::vector<LivingRegister> RegistersFrom(const LivingRegister& at, bool word)
{
    if (!word) return {at};
    return {at, {at.space, uint8_t(at.index + 1)}};
}

}  // namespace

std::vector<LivingRegister> RegistersOf(const TemperatureSensor& sensor)
{
    std::vector<LivingRegister> registers = RegistersFrom(sensor.at, IsWord(sensor.encoding));
    if (sensor.fraction) registers.push_back(*sensor.fraction);
    return registers;
}

std::vector<LivingRegister> RegistersOf(const SpeedRegister& speed)
{
    return RegistersFrom(speed.at, IsWord(speed.encoding));
}

std::vector<LivingRegister> RegistersOf(const Voltage& voltage)
{
    return RegistersFrom(voltage.at, IsWord(voltage.encoding));
}

// The order matters: CheckOneRegisterOnePart cuts the duty's one or two registers off the front.
// The speed registers are not in the list; they are claimed one by one from fan.speeds.
std::vector<LivingRegister> RegistersOf(const Fan& fan)
{
    std::vector<LivingRegister> registers = RegistersFrom(fan.duty, IsWord(fan.dutyEncoding));
    if (fan.mode) registers.push_back(fan.mode->at);
    return registers;
}

// The hash is of the JSON text, so a change in how the writer orders or formats it changes the
// hash of an unchanged profile. The unsigned char keeps bytes above 0x7F from being sign-extended
// into the XOR.
uint64_t BoardProfileHash(const BoardProfile& profile)
{
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (unsigned char c : BoardProfileJson(profile)) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

}  // namespace velmsim
