#include "simulation.h"

#include <windows.h>

#include <ostream>
#include <string>

namespace {

std::wstring ExecutableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A VELMSIM_STATE file the simulated board could not use: said, and the
// command goes on against a board of its own.
void ReportStateProblem(HMODULE simulator, std::wostream& err)
{
    using StateProblem = size_t (*)(wchar_t*, size_t);
    const auto problem = reinterpret_cast<StateProblem>(
        reinterpret_cast<void (*)()>(GetProcAddress(simulator, "VelmSim_StateProblem")));
    if (!problem || problem(nullptr, 0) == 0) return;
    std::wstring text(problem(nullptr, 0) + 1, L'\0');
    text.resize(problem(text.data(), text.size()));
    err << L"velmctl: --simulate: " << text << L"\n";
}

}  // namespace

bool ActivateSimulatedFirmware(std::wostream& err)
{
    const std::wstring path = ExecutableFolder() + L"velmsim.dll";
    // Never unloaded: the activation context keeps pointing into it.
    HMODULE simulator = LoadLibraryW(path.c_str());
    if (!simulator) {
        err << L"velmctl: --simulate: cannot load " << path << L" (error " << GetLastError() << L")\n";
        return false;
    }
    using Activate = BOOL (*)();
    const auto activate = reinterpret_cast<Activate>(
        reinterpret_cast<void (*)()>(GetProcAddress(simulator, "VelmSim_Activate")));
    if (!activate) {
        err << L"velmctl: --simulate: " << path << L" has no VelmSim_Activate\n";
        return false;
    }
    if (!activate()) {
        err << L"velmctl: --simulate: the simulated firmware could not be activated"
            << L" (is velmsim.manifest beside velmsim.dll?)\n";
        return false;
    }
    ReportStateProblem(simulator, err);
    return true;
}
