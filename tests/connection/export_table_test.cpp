// The binary contract of VELM_WMI.dll: names, ordinals, the image's width,
// stdcall stack clean-up (x86) and a dependency on system DLLs only.
#include "support/pe_image.h"
#include "support/stack_probe.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

struct ExportRow {
    unsigned ordinal;
    const char* name;
    uint32_t slots;
    int countSlot;  // 1-based slot of a burst's element count, 0 for none
};

const ExportRow kExports[] = {
    {1, "read_smbus_byte", 4, 0},
    {2, "write_smbus_byte", 4, 0},
    {3, "read_smbus_word", 4, 0},
    {4, "write_smbus_word", 4, 0},
    {5, "read_smbus_block", 4, 0},
    {6, "write_smbus_block", 5, 0},
    {7, "read_io_byte", 2, 0},
    {8, "write_io_byte", 2, 0},
    {9, "read_mem", 3, 0},
    {10, "write_mem", 3, 0},
    {11, "read_pci", 6, 0},
    {12, "write_pci", 6, 0},
    {13, "read_index_io", 3, 0},
    {14, "write_index_io", 3, 0},
    {15, "read_msr", 3, 0},
    {16, "write_msr", 3, 0},
    {17, "read_cpuid", 5, 0},
    {19, "read_sio", 3, 0},
    {20, "write_sio", 3, 0},
    {21, "read_hwm", 3, 0},
    {22, "write_hwm", 3, 0},
    {23, "burst_read_hwm", 4, 3},
    {24, "burst_write_hwm", 4, 3},
    {25, "burst_read_ec", 4, 3},
    {26, "burst_write_ec", 4, 3},
    {27, "IsSupportVELMWMI", 0, 0},
    {28, "read_ec", 2, 0},
    {29, "write_ec", 2, 0},
    {30, "read_index_io_thread", 3, 0},
    {31, "write_index_io_thread", 3, 0},
    {32, "read_ec_thread", 2, 0},
    {33, "write_ec_thread", 2, 0},
    {34, "read_sio_thread", 3, 0},
    {35, "write_sio_thread", 3, 0},
    {36, "read_hwm_thread", 3, 0},
    {37, "write_hwm_thread", 3, 0},
    {38, "burst_read_hwm_thread", 4, 3},
    {39, "burst_write_hwm_thread", 4, 3},
    {40, "burst_read_ec_thread", 4, 3},
    {41, "burst_write_ec_thread", 4, 3},
    {42, "read_io_word", 2, 0},
    {43, "write_io_word", 2, 0},
    {44, "read_io_dword", 2, 0},
    {45, "write_io_dword", 2, 0},
    {46, "burst_read_sio", 4, 3},
    {47, "burst_write_sio", 4, 3},
};

// The status export, outside the request ordinals: three slots (two
// pointers that may be null and a capacity), a 32-bit result.
const ExportRow kStatusExport{48, "velm_wmi_last_status", 3, 0};

HMODULE Library()
{
    static const HMODULE library = LoadLibraryW(L"VELM_WMI.dll");
    return library;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

TEST(ExportTable, ExactlyTheNamedExportsAtTheirOrdinals)
{
    const HMODULE module = Library();
    ASSERT_NE(module, nullptr);
    const auto* exports =
        At<const IMAGE_EXPORT_DIRECTORY>(module, Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    const auto* names = At<const DWORD>(module, exports->AddressOfNames);
    const auto* nameOrdinals = At<const WORD>(module, exports->AddressOfNameOrdinals);

    std::map<std::string, unsigned> actual;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        actual[At<const char>(module, names[i])] = exports->Base + nameOrdinals[i];
    std::map<std::string, unsigned> expected;
    for (const ExportRow& row : kExports) expected[row.name] = row.ordinal;
    expected[kStatusExport.name] = kStatusExport.ordinal;
    EXPECT_EQ(actual, expected);

    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(18)), nullptr);
    for (const ExportRow& row : kExports)
        EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(row.ordinal)), GetProcAddress(module, row.name)) << row.name;
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(kStatusExport.ordinal)),
              GetProcAddress(module, kStatusExport.name));
}

TEST(ExportTable, ImageOfTheProcessWidth)
{
#if defined(_WIN64)
    const WORD machine = IMAGE_FILE_MACHINE_AMD64;
#else
    const WORD machine = IMAGE_FILE_MACHINE_I386;
#endif
    const HMODULE module = Library();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Headers(module).FileHeader.Machine, machine);
    EXPECT_EQ(Headers(module).OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR_MAGIC);
}

TEST(ExportTable, EachExportRemovesItsSlotsFromTheStack)
{
#if !VELM_STACK_PROBE
    GTEST_SKIP() << "stdcall stack clean-up exists on x86 only";
#else
    // Without a connection every export returns false before using its
    // arguments, so any slot contents are safe: pointers to scratch space,
    // and a burst count of one.
    VelmSim_Inject(VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, 0);
    uint32_t scratch[16] = {};
    for (const ExportRow& row : kExports) {
        uint32_t slots[6];
        std::fill(std::begin(slots), std::end(slots), reinterpret_cast<uint32_t>(scratch));
        if (row.countSlot) slots[row.countSlot - 1] = 1;
        const ProbeResult result =
            CallWithSlots(reinterpret_cast<const void*>(GetProcAddress(Library(), row.name)), slots, row.slots);
        EXPECT_EQ(result.bytesRemoved, 4 * row.slots) << row.name;
        EXPECT_EQ(result.eax & 0xFF, 0u) << row.name;
    }
    // Null pointers: nothing is written, only the status comes back.
    uint32_t nulls[3] = {};
    const ProbeResult status =
        CallWithSlots(reinterpret_cast<const void*>(GetProcAddress(Library(), kStatusExport.name)), nulls,
                      kStatusExport.slots);
    EXPECT_EQ(status.bytesRemoved, 4 * kStatusExport.slots) << kStatusExport.name;
    EXPECT_EQ(status.eax, uint32_t{VELM_WMI_STATUS_CONNECT}) << kStatusExport.name;
#endif
}

TEST(ExportTable, ImportsOnlySystemLibraries)
{
    const std::set<std::string> system{"kernel32.dll", "user32.dll", "ole32.dll",
                                       "oleaut32.dll", "msvcrt.dll", "advapi32.dll"};
    const HMODULE module = Library();
    const IMAGE_IMPORT_DESCRIPTOR* descriptor = Imports(module);
    std::set<std::string> imported;
    for (; descriptor->Name; ++descriptor) imported.insert(Lower(At<const char>(module, descriptor->Name)));
    EXPECT_FALSE(imported.empty());
    for (const std::string& name : imported) EXPECT_TRUE(system.count(name)) << name << " is not a system library";
}
