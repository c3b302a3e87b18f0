/*
 * Describes the machine for the head of the output: processor count, CPU name and Wine version.
 * WineVersion does the one Wine check, which UnderWine and PrintMachine both use, so the two
 * cannot disagree.
 */
#include "bench/machine.h"

#include <windows.h>

#include <intrin.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The processor's own name from the extended CPUID leaves, when it has them.
std::string CpuBrand()
{
    int registers[4] = {};
    __cpuid(registers, int(0x80000000));
    // Leaf 0x80000000 returns the highest extended leaf; the name needs 0x80000002 to 0x80000004.
    if (unsigned(registers[0]) < 0x80000004u) return "unknown";
    // Three leaves of 16 bytes fill 48; the 49th stays zero and ends the string.
    char brand[49] = {};
    for (int leaf = 0; leaf < 3; ++leaf) {
        __cpuid(registers, int(0x80000002u + leaf));
        std::memcpy(brand + 16 * leaf, registers, sizeof registers);
    }
    std::string text(brand);
    // Some processors pad the name with leading spaces.
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "unknown" : text.substr(first);
}

// Wine's ntdll names its version; Windows' has no such export.
const char* WineVersion()
{
    using Version = const char*(CDECL*)();
    const auto version = reinterpret_cast<Version>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return version ? version() : nullptr;
}

}  // namespace

unsigned LogicalProcessors()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

bool UnderWine()
{
    return WineVersion() != nullptr;
}

void PrintMachine()
{
    const char* wine = WineVersion();
    std::printf("machine:   %u logical processors, %s\n", LogicalProcessors(), CpuBrand().c_str());
    std::printf("wine:      %s\n", wine ? wine : "not Wine");
}
