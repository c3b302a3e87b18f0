// Readable views of what the simulated firmware received.
#pragma once

#include <string>
#include <vector>

// The simulated firmware's COM objects a connection keeps alive: the services
// and the class definition; a call, failed or not, leaves nothing behind.
constexpr long kConnectionObjects = 2;

// L"<method> <name>:<cimtype>=<text> ..." of every recorded ExecMethod, oldest first.
std::vector<std::string> ExecTexts();
std::string ExecPath(unsigned index);
std::string InstancePath();
std::string Narrow(const std::wstring& text);
