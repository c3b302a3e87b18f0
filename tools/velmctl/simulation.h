// --simulate: the simulated firmware stands in for the system's WMI.
#pragma once

#include <iosfwd>

// Loads velmsim.dll from this executable's folder (in a kit, from ..\sim\)
// and activates it; must run before the first call of the library, which
// connects once per process.
// Looked up at run time, so velmctl runs on a real board without the DLL.
// False, with a message naming the file and the reason, on a set-up error.
bool ActivateSimulatedFirmware(std::wostream& err);

// Says what went wrong with the simulated board's files since activation
// (a write that could not be saved, a lock not had in time); nothing
// without --simulate.
void ReportLaterBoardProblems(std::wostream& err);
