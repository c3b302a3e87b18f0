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
    return true;
}
