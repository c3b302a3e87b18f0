// The exports of VELM_WMI.dll that are not rows of the operation list: the
// probe and the SMBus entry points, which call no firmware method, and the
// status export. With the list's rows and their threaded twins they are
// every export of the .def.
#pragma once

struct ExportWithoutMethod {
    const char* name;
    unsigned ordinal;
    unsigned slots;  // 32-bit argument slots
};

inline constexpr ExportWithoutMethod kExportsWithoutMethod[] = {
    {.name = "read_smbus_byte", .ordinal = 1, .slots = 4},   {.name = "write_smbus_byte", .ordinal = 2, .slots = 4},
    {.name = "read_smbus_word", .ordinal = 3, .slots = 4},   {.name = "write_smbus_word", .ordinal = 4, .slots = 4},
    {.name = "read_smbus_block", .ordinal = 5, .slots = 4},  {.name = "write_smbus_block", .ordinal = 6, .slots = 5},
    {.name = "IsSupportVELMWMI", .ordinal = 27, .slots = 0},
};

// Why the thread's last call failed: outside the request ordinals, three
// slots (two pointers that may be null and a capacity), a 32-bit result.
inline constexpr ExportWithoutMethod kStatusExport{.name = "velm_wmi_last_status", .ordinal = 48, .slots = 3};
