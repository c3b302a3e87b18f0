// The binary contract of VELM_WMI.dll: names, ordinals, the image's width,
// stdcall stack clean-up (x86) and a dependency on system DLLs only.
#include "exports/export_list.h"
#include "operations/operation_list.h"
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
#include <string_view>
#include <vector>

namespace {

struct ExportRow {
    unsigned ordinal;
    std::string name;
    uint32_t slots;
    int countSlot;  // 1-based slot of a burst's element count, 0 for none
};

constexpr int kBurstCountSlot = 3;
constexpr unsigned kUnassignedOrdinal = 18;

// Every export: the operation list's rows, their threaded twins and the
// exports that call no firmware method.
std::vector<ExportRow> ExportRows()
{
    std::vector<ExportRow> rows;
    for (const ExportWithoutMethod& plain : kExportsWithoutMethod)
        rows.push_back({plain.ordinal, plain.name, plain.slots, 0});
    rows.push_back({kStatusExport.ordinal, kStatusExport.name, kStatusExport.slots, 0});
    for (const OperationView& row : kOperations) {
        const int countSlot = row.burst ? kBurstCountSlot : 0;
        rows.push_back({OrdinalOfMethod(row.method), row.exportName, row.slots, countSlot});
        if (row.threadedOrdinal)
            rows.push_back({row.threadedOrdinal, std::string(row.exportName) + "_thread", row.slots, countSlot});
    }
    return rows;
}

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
    for (const ExportRow& row : ExportRows()) expected[row.name] = row.ordinal;
    EXPECT_EQ(actual, expected);

    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(kUnassignedOrdinal)), nullptr);
    for (const ExportRow& row : ExportRows())
        EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(row.ordinal)), GetProcAddress(module, row.name.c_str()))
            << row.name;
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
    for (const ExportRow& row : ExportRows()) {
        const FARPROC function = GetProcAddress(Library(), row.name.c_str());
        // A missing one ExactlyTheNamedExportsAtTheirOrdinals names; the
        // status export answers a status, not false, and is probed below.
        if (!function || row.name == kStatusExport.name) continue;
        uint32_t slots[kMaxInParams + kMaxOutParams];
        std::fill(std::begin(slots), std::end(slots), reinterpret_cast<uint32_t>(scratch));
        if (row.countSlot) slots[row.countSlot - 1] = 1;
        const ProbeResult result = CallWithSlots(reinterpret_cast<const void*>(function), slots, row.slots);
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

// What the compiler does not check of the list: every name given, each
// method named after its export's ordinal, no name or ordinal twice.
TEST(ExportTable, EveryRowOfTheOperationListIsWhole)
{
    constexpr std::wstring_view kMethodPrefix = L"tova_hw_fun";
    std::set<std::string> names;
    std::set<unsigned> ordinals;
    for (const ExportRow& row : ExportRows()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_TRUE(ordinals.insert(row.ordinal).second) << row.name << ": ordinal " << row.ordinal << " twice";
    }
    for (const OperationView& row : kOperations) {
        const std::wstring_view method = row.method;
        EXPECT_TRUE(method.size() == kMethodPrefix.size() + 2 && method.starts_with(kMethodPrefix)) << row.exportName;
        const unsigned ordinal = OrdinalOfMethod(row.method);
        EXPECT_TRUE(ordinal >= 1 && ordinal != kUnassignedOrdinal) << row.exportName;
        EXPECT_NE(row.threadedOrdinal, kUnassignedOrdinal) << row.exportName;
        EXPECT_NE(row.tag, nullptr) << row.exportName;
        for (size_t i = 0; i < row.inCount; ++i) EXPECT_NE(row.in[i].name, nullptr) << row.exportName << " in " << i;
        for (size_t i = 0; i < row.outCount; ++i) EXPECT_NE(row.out[i].name, nullptr) << row.exportName << " out " << i;
    }
}
