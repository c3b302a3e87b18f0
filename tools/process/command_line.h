// This process's executable, and command lines for the processes the tools
// start (a service's, a supervised child's).
#pragma once

#include <string>

// The executable's full path, however long.
std::wstring ExecutablePath();
// Its folder, with the trailing separator.
std::wstring ExecutableFolder();
// A word as CommandLineToArgvW reads it back, quoted only when it must be.
std::wstring QuotedArgument(const std::wstring& word);
