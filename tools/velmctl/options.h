// The options of velmctl, one row each: what they set, which commands take
// them, and their help.
#pragma once

#include "session.h"

#include <string>

// Options may stand anywhere: no argument of a command starts with "-".
// A value follows its option as the next word or after "=".
Options ParseOptions(int argc, wchar_t** argv);

// Refuses the options that the command does not take.
void CheckOptionsFor(const Options& options, const std::wstring& command);

// The option list of the overall help.
std::wstring OptionsHelp();
// The lines of the options that command takes, for its own help.
std::wstring OptionsHelpFor(const std::wstring& command);
