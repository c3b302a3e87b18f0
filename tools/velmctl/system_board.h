// The board's identification as the system's WMI gives it (root\cimv2:
// Win32_BaseBoard and Win32_BIOS).  A tool's own query, apart from the
// library: with --simulate the simulated board's profile says it instead.
#pragma once

#include <optional>
#include <string>

struct BoardIdentity {
    std::wstring maker;    // Win32_BaseBoard.Manufacturer
    std::wstring product;  // Win32_BaseBoard.Product
    std::wstring bios;     // Win32_BIOS: Manufacturer, SMBIOSBIOSVersion, ReleaseDate
};

// Nothing when WMI cannot say; a property WMI lacks stays empty.
std::optional<BoardIdentity> SystemBoardIdentity();
