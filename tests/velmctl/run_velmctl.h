// Runs velmctl's core in this process and keeps what it printed.
#pragma once

#include <string>
#include <vector>

struct VelmctlRun {
    int status;
    std::string out;
    std::string err;
};

// args: what follows the program name.
VelmctlRun Velmctl(std::vector<std::wstring> args);

// args with prefix in front.
std::vector<std::wstring> Prefixed(std::vector<std::wstring> prefix, const std::vector<std::wstring>& args);

bool Contains(const std::string& text, const std::string& part);
