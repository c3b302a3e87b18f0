// Captures the process's debugger output (OutputDebugString) in-process, as
// a debugger would see it, through a vectored exception handler.
#pragma once

#include <string>
#include <vector>

namespace DebugLines {

void Install();
// The lines written since the last Take or Clear, in order.
std::vector<std::string> Take();
void Clear();

}  // namespace DebugLines
