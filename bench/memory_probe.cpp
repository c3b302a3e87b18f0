/*
 * Measures what one burst adds to a process's peak memory by running the benchmark's own
 * executable as a child. ProbeInChild builds the command line, captures the child's stdout and
 * parses two numbers from it; RunMemoryProbe is the child's end and prints them. The printf of one
 * and the sscanf of the other must keep the same format, working set first and commit second.
 */
#include "bench/memory_probe.h"

#include "bench/bursts.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

PROCESS_MEMORY_COUNTERS Counters()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

const Burst* FindBurst(const char* name)
{
    for (const Burst& burst : kBursts)
        if (std::strcmp(burst.name, name) == 0) return &burst;
    return nullptr;
}

std::wstring ProbeCommandLine(const char* burstName, uint32_t count)
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The quotes keep a path with spaces as one argument; main recognises a probe by its exact
    // argument count.
    std::wstring line = L"\"" + std::wstring(exe) + L"\" --memory-probe ";
    for (const char* c = burstName; *c; ++c) line += wchar_t(*c);
    return line + L" " + std::to_wstring(count);
}

// Starts the command with stdout into a pipe and returns all it wrote.
bool RunCapturingOutput(std::wstring commandLine, std::string& output)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return false;
    // The child is to inherit the write end alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const bool started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // ReadFile reports the end of the pipe only when no write handle is left open, so with this
    // copy still open the loop below would never finish.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
        // Waiting comes after the output is drained: a child blocked on a full pipe would never
        // exit.
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return started;
}

}  // namespace

bool ProbeInChild(const char* burstName, uint32_t count, MemoryPeak& added)
{
    std::string output;
    return RunCapturingOutput(ProbeCommandLine(burstName, count), output) &&
           std::sscanf(output.c_str(), "%ld %ld", &added.workingSet, &added.commit) == 2;
}

int RunMemoryProbe(const char* burstName, uint32_t count)
{
    const Burst* burst = FindBurst(burstName);
    // Failures print nothing, so the parent's sscanf finds no numbers and ProbeInChild returns
    // false.
    if (!burst) return 2;
    BurstArrays arrays(count);
    // A small burst first, so that only the large one's own memory is counted.
    if (!burst->run(arrays, 16)) return 1;
    const PROCESS_MEMORY_COUNTERS before = Counters();
    if (!burst->run(arrays, count)) return 1;
    const PROCESS_MEMORY_COUNTERS after = Counters();
    // Peak after the burst minus use before it: 20 MB in use and a later peak of 90 MB print as 70
    // MB, in bytes.
    std::printf("%ld %ld\n", long(after.PeakWorkingSetSize) - long(before.WorkingSetSize),
                long(after.PeakPagefileUsage) - long(before.PagefileUsage));
    return 0;
}
