/*
 * Gets a board profile either out of the simulator DLL or out of a file, then asks whether the
 * firmware interface is usable. Both ways end in the same BoardOpening: a board with kExitOk, or
 * no board with an exit status and a text for the user. The simulator has to be activated before
 * that last question, so OpenBoard gets the profile first and tests the interface after it.
 */
#include "board_access.h"

#include "command_line.h"
#include "velm_wmi.h"

#include <windows.h>

#include <filesystem>

namespace {

// Beside velmd in a build; in a kit it stays in sim\, apart from bin\.
std::wstring SimulatorPath()
{
    const std::wstring folder = ExecutableFolder();
    const std::wstring beside = folder + L"velmsim.dll", inKit = folder + L"..\\sim\\velmsim.dll";
    const auto exists = [](const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // With neither file there, the path beside velmd is kept, so the load error names that one.
    return !exists(beside) && exists(inKit) ? inKit : beside;
}

template <class Function>
Function Lookup(HMODULE module, const char* name)
{
    // The step through void (*)() keeps compilers from warning about a cast between unlike
    // function types. A missing export stays null, which callers must test.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::string TextOf(size_t (*get)(wchar_t*, size_t))
{
    // The first call asks for the length without the terminator, the second fills the buffer: 5
    // characters need a buffer of 6, cut back to what the second call returns. A null get gives an
    // empty string.
    const size_t length = get ? get(nullptr, 0) : 0;
    std::wstring text(length + 1, L'\0');
    text.resize(length ? get(text.data(), text.size()) : 0);
    return Utf8Of(text);
}

// The simulated board's own profile, or the problem that leaves none.
BoardOpening OpenSimulatedBoard()
{
    const std::wstring path = SimulatorPath();
    // Never unloaded: the activation context keeps pointing into it.
    const HMODULE simulator = LoadLibraryW(path.c_str());
    if (!simulator)
        return {std::nullopt, kExitSetup,
                "--simulate needs " + Utf8Of(path) + ", which cannot be loaded (error " +
                    std::to_string(GetLastError()) + ")"};
    const auto activate = Lookup<BOOL (*)()>(simulator, "VelmSim_Activate");
    const auto profileJson = Lookup<size_t (*)(char*, size_t)>(simulator, "VelmSim_BoardProfile");
    if (!activate || !profileJson) return {std::nullopt, kExitSetup, Utf8Of(path) + " is not the simulated firmware"};
    if (!activate())
        return {std::nullopt, kExitSetup,
                "the simulated firmware could not be activated: velmsim.manifest must stand beside " + Utf8Of(path)};
    // VelmSim_BoardProblem may be missing: TextOf turns the null pointer into empty text, which
    // counts as no problem.
    if (const std::string problem = TextOf(Lookup<size_t (*)(wchar_t*, size_t)>(simulator, "VelmSim_BoardProblem"));
        !problem.empty())
        return {std::nullopt, kExitSetup, "--simulate: " + problem};
    std::string json(profileJson(nullptr, 0) + 1, '\0');
    json.resize(profileJson(json.data(), json.size()));
    velmsim::ProfileLoad load = velmsim::ParseBoardProfile(json, "the simulated board");
    if (!load.profile) return {std::nullopt, kExitSetup, "--simulate: " + load.problem};
    return {Board{std::move(*load.profile), true}, kExitOk, {}};
}

}  // namespace

velmsim::ProfileLoad LoadProfileFile(const std::string& path)
{
    return velmsim::LoadBoardProfileFile(std::filesystem::path(WideOf(path)), path);
}

BoardOpening OpenBoard(const VelmdOptions& options)
{
    BoardOpening opening;
    if (options.simulate) {
        opening = OpenSimulatedBoard();
    } else {
        // options.profile must hold a path whenever simulate is false.
        velmsim::ProfileLoad load = LoadProfileFile(*options.profile);
        if (!load.profile) return {std::nullopt, kExitSetup, "--profile: " + load.problem};
        opening = {Board{std::move(*load.profile), false}, kExitOk, {}};
    }
    if (!opening.board) return opening;
    if (!IsSupportVELMWMI())
        return {std::nullopt, kExitNotSupported,
                "the firmware interface is not usable: no VELMHW in root\\WMI, or no connection to it" +
                    std::string(options.simulate ? "" : " (--simulate uses the simulated firmware)")};
    return opening;
}
