// The register spaces by the names velmctl, recordings and the state file
// give them, one row each.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "board/register_model.h"
#include "velmsim.h"

namespace velmsim {

// A selector of a 256-register file (a bank, a logical device, a port) and
// its largest value.
struct Selector {
    const char* name;
    uint32_t max;
};

struct SpaceRow {
    VelmSimSpace space;
    std::string_view name;
    std::vector<Selector> selectors;
    uint64_t size;  // registers behind one selector; 0: not a byte space (msr, cpuid)
};

inline const std::vector<SpaceRow>& Spaces()
{
    static const std::vector<SpaceRow> spaces = {
        {VELMSIM_HWM, "hwm", {{"BANK", 0xFF}}, 256},
        {VELMSIM_EC, "ec", {{"BANK", 0xFF}}, 256},
        {VELMSIM_SIO, "sio", {{"LDN", 0xFF}}, 256},
        {VELMSIM_INDEX_IO, "index-io", {{"PORT", 0xFFFF}}, 256},
        {VELMSIM_PCI, "pci", {{"BUS", 0xFF}, {"DEV", 31}, {"FUNC", 7}}, kPciConfigSize},
        {VELMSIM_IO, "io", {}, 0x10000},
        {VELMSIM_MEM, "mem", {}, 0x100000000ull},
        {VELMSIM_MSR, "msr", {}, 0},
        {VELMSIM_CPUID, "cpuid", {}, 0},
    };
    return spaces;
}

// Null when no space has that name.
inline const SpaceRow* FindSpace(std::string_view name)
{
    for (const SpaceRow& row : Spaces())
        if (row.name == name)
            return &row;
    return nullptr;
}

inline std::string_view NameOf(VelmSimSpace space)
{
    for (const SpaceRow& row : Spaces())
        if (row.space == space)
            return row.name;
    return {};
}

}  // namespace velmsim
