// --simulate: the simulated firmware stands in for the system's WMI.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// Loads velmsim.dll from this executable's folder (in a kit, from ..\sim\)
// and activates it; must run before the first call of the library, which
// connects once per process.
// Looked up at run time, so velmctl runs on a real board without the DLL.
// False, with a message naming the file and the reason, on a set-up error.
// profile: --profile's file, which becomes the simulated board (VELMSIM_BOARD)
// unless VELMSIM_BOARD names another, which is refused.
bool ActivateSimulatedFirmware(std::wostream& err, const std::optional<std::wstring>& profile);

// What the simulated firmware could not use of VELMSIM_BOARD; empty when nothing.
std::wstring SimulatedBoardProblem();
// The simulated board's profile as JSON; nothing when the firmware is not loaded.
std::optional<std::string> SimulatedBoardProfileJson();
// Says what went wrong with the simulated board's files since activation
// (a write that could not be saved, a lock not had in time); nothing
// without --simulate.
void ReportLaterBoardProblems(std::wostream& err);
