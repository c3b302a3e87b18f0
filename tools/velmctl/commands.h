// The commands of velmctl, one row each; their bodies live in files of
// their own.
#pragma once

#include "session.h"

#include <string>

struct Command {
    const wchar_t* name = nullptr;
    const wchar_t* synopsis = L"";  // the arguments after the name
    const wchar_t* summary = nullptr;
    int (*run)(Session& session, Args args) = nullptr;
    std::wstring (*details)() = nullptr;  // more help: the devices, or null
};

// Null when there is no such command.
const Command* FindCommand(std::wstring_view name);

void PrintOverallHelp(std::wostream& out);
void PrintCommandHelp(std::wostream& out, const Command& command);
void PrintVersion(std::wostream& out);

int RunProbe(Session& session, Args args);
int RunRead(Session& session, Args args);
int RunWrite(Session& session, Args args);
int RunDump(Session& session, Args args);
int RunMonitor(Session& session, Args args);
int RunReport(Session& session, Args args);
int RunSensors(Session& session, Args args);
int RunProfile(Session& session, Args args);
int RunFan(Session& session, Args args);
