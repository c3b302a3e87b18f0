// The board profile's spaces and parts; the reader is board_profile_read.cpp,
// the writer board_profile_write.cpp.
// Included from beside it: native builds (the fuzzers) put only the tree's root on the include path.
#include "board_profile.h"

#include "spaces.h"

namespace velmsim {

const std::vector<FixedSpace>& FixedSpaces()
{
    // The register model's byte spaces, with the selectors the firmware accepts.
    static const std::vector<FixedSpace> spaces = [] {
        std::vector<FixedSpace> fixed;
        for (const SpaceRow& row : Spaces()) {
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

std::vector<LivingRegister> RegistersOf(const TemperatureSensor& sensor)
{
    if (sensor.encoding == TemperatureEncoding::Byte) return {sensor.at};
    return {sensor.at, {sensor.at.space, uint8_t(sensor.at.index + 1)}};
}

std::vector<LivingRegister> RegistersOf(const SpeedRegister& speed)
{
    if (speed.encoding == SpeedEncoding::Tachometer) return {speed.at};
    return {speed.at, {speed.at.space, uint8_t(speed.at.index + 1)}};
}

uint64_t BoardProfileHash(const BoardProfile& profile)
{
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (unsigned char c : BoardProfileJson(profile)) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

}  // namespace velmsim
