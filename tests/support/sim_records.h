// Readable views of what the simulated firmware received.
#pragma once

#include <string>
#include <vector>

// L"<method> <name>:<cimtype>=<text> ..." of every recorded ExecMethod, oldest first.
std::vector<std::string> ExecTexts();
std::string ExecPath(unsigned index);
std::string InstancePath();
std::string Narrow(const std::wstring& text);

