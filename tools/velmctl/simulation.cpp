#include "simulation.h"

#include "command_line.h"

#include <windows.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>

namespace {

// The system's words for an error code, without the trailing line break.
std::wstring ErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"unknown error";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message + L" (error " + std::to_wstring(error) + L")";
}

HMODULE simulator = nullptr;
std::wstring reportedProblems[2];  // by the names below

template <class Function>
Function SimulatorFunction(const char* name)
{
    return simulator ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(simulator, name)))
                     : nullptr;
}

// What the simulated board could not use (a VELMSIM_STATE file, a
// VELMSIM_REPLAY recording), or could not save, is said once.
void ReportBoardProblems(std::wostream& err)
{
    using Problem = size_t (*)(wchar_t*, size_t);
    const char* const names[] = {"VelmSim_StateProblem", "VelmSim_ReplayProblem"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const auto problem =
            reinterpret_cast<Problem>(reinterpret_cast<void (*)()>(GetProcAddress(simulator, names[i])));
        const size_t length = problem ? problem(nullptr, 0) : 0;
        if (length == 0) continue;
        std::wstring text(length + 1, L'\0');
        text.resize(problem(text.data(), text.size()));
        if (text == reportedProblems[i]) continue;
        err << L"velmctl: --simulate: " << text << L"\n";
        reportedProblems[i] = text;
    }
}

// Beside velmctl in a build; in an installed kit it stays in sim/, apart
// from bin/, so that copying bin/ never ships it.
std::wstring SimulatorPath()
{
    const std::wstring folder = ExecutableFolder();
    const std::wstring beside = folder + L"velmsim.dll";
    const std::wstring inKit = folder + L"..\\sim\\velmsim.dll";
    const auto exists = [](const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    return !exists(beside) && exists(inKit) ? inKit : beside;
}

// --simulate --profile FILE: FILE is the simulated board, so the map and the
// board are one; a VELMSIM_BOARD of another file would read one board
// through another's map.
bool ProfileIsTheBoard(std::wostream& err, const std::wstring& profile)
{
    std::wstring board(GetEnvironmentVariableW(L"VELMSIM_BOARD", nullptr, 0), L'\0');
    board.resize(board.empty() ? 0 : GetEnvironmentVariableW(L"VELMSIM_BOARD", board.data(), DWORD(board.size())));
    std::error_code error;
    if (!board.empty() && board != profile && !std::filesystem::equivalent(board, profile, error)) {
        err << L"velmctl: --simulate --profile " << profile << L" and VELMSIM_BOARD=" << board
            << L" name two boards: name one\n";
        return false;
    }
    SetEnvironmentVariableW(L"VELMSIM_BOARD", profile.c_str());
    return true;
}

}  // namespace

bool ActivateSimulatedFirmware(std::wostream& err, const std::optional<std::wstring>& profile)
{
    if (profile && !ProfileIsTheBoard(err, *profile)) return false;
    const std::wstring path = SimulatorPath();
    // Never unloaded: the activation context keeps pointing into it.
    simulator = LoadLibraryW(path.c_str());
    if (!simulator) {
        // Read before anything else can overwrite it.
        const DWORD error = GetLastError();
        err << L"velmctl: --simulate needs " << path << L", which cannot be loaded: " << ErrorText(error) << L'\n';
        return false;
    }
    using Activate = BOOL (*)();
    const auto activate =
        reinterpret_cast<Activate>(reinterpret_cast<void (*)()>(GetProcAddress(simulator, "VelmSim_Activate")));
    if (!activate) {
        err << L"velmctl: --simulate: " << path << L" has no VelmSim_Activate: not the simulated firmware?\n";
        return false;
    }
    if (!activate()) {
        const DWORD error = GetLastError();
        err << L"velmctl: --simulate: the simulated firmware could not be activated: " << ErrorText(error)
            << L"; velmsim.manifest must stand beside " << path << L'\n';
        return false;
    }
    // A board profile that cannot be used leaves no board worth answering for.
    if (const std::wstring problem = SimulatedBoardProblem(); !problem.empty()) {
        err << L"velmctl: --simulate: " << problem << L'\n';
        return false;
    }
    // The command goes on against a board without what it could not use.
    ReportBoardProblems(err);
    return true;
}

void ReportLaterBoardProblems(std::wostream& err)
{
    if (simulator) ReportBoardProblems(err);
}

std::wstring SimulatedBoardProblem()
{
    using Problem = size_t (*)(wchar_t*, size_t);
    const auto problem = SimulatorFunction<Problem>("VelmSim_BoardProblem");
    const size_t length = problem ? problem(nullptr, 0) : 0;
    std::wstring text(length + 1, L'\0');
    text.resize(length ? problem(text.data(), text.size()) : 0);
    return text;
}

std::optional<std::string> SimulatedBoardProfileJson()
{
    using Profile = size_t (*)(char*, size_t);
    const auto profile = SimulatorFunction<Profile>("VelmSim_BoardProfile");
    if (!profile) return std::nullopt;
    std::string json(profile(nullptr, 0) + 1, '\0');
    json.resize(profile(json.data(), json.size()));
    return json;
}
