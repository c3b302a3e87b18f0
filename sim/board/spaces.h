// The register spaces by the names velmctl, recordings and the state file
// give them, one row each.  Needs no Windows header: the readers of the
// board's files build and are fuzzed natively.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmsim {

// The spaces as VelmSimSpace numbers them (velmsim.h; the register model
// checks that the two agree).
enum class SpaceId : uint8_t { Io, IndexIo, Mem, Pci, Msr, Cpuid, Sio, Hwm, Ec };

constexpr unsigned kSioDevices = 0x20;
constexpr unsigned kHwmBanks = 16;
constexpr unsigned kEcBanks = 256;
constexpr unsigned kPciConfigSize = 0x1000;

constexpr uint32_t PciFunction(unsigned bus, unsigned dev, unsigned func)
{
    return bus << 8 | dev << 3 | func;
}

// A selector of a 256-register file (a bank, a logical device, a port) and
// its largest value: the largest the firmware accepts, so a recording or a
// profile never names a bank the board lacks.
struct Selector {
    const char* name;
    uint32_t max;
};

struct SpaceRow {
    SpaceId space;
    std::string_view name;
    std::vector<Selector> selectors;
    uint64_t size;  // registers behind one selector; 0: not a byte space (msr, cpuid)
};

inline const std::vector<SpaceRow>& Spaces()
{
    static const std::vector<SpaceRow> spaces = {
        {SpaceId::Hwm, "hwm", {{"BANK", kHwmBanks - 1}}, 256},
        {SpaceId::Ec, "ec", {{"BANK", kEcBanks - 1}}, 256},
        {SpaceId::Sio, "sio", {{"LDN", kSioDevices - 1}}, 256},
        {SpaceId::IndexIo, "index-io", {{"PORT", 0xFFFF}}, 256},
        {SpaceId::Pci, "pci", {{"BUS", 0xFF}, {"DEV", 31}, {"FUNC", 7}}, kPciConfigSize},
        {SpaceId::Io, "io", {}, 0x10000},
        {SpaceId::Mem, "mem", {}, 0x100000000ull},
        {SpaceId::Msr, "msr", {}, 0},
        {SpaceId::Cpuid, "cpuid", {}, 0},
    };
    return spaces;
}

// Null when no space has that name.
inline const SpaceRow* FindSpace(std::string_view name)
{
    for (const SpaceRow& row : Spaces())
        if (row.name == name) return &row;
    return nullptr;
}

inline std::string_view NameOf(SpaceId space)
{
    for (const SpaceRow& row : Spaces())
        if (row.space == space) return row.name;
    return {};
}

}  // namespace velmsim
