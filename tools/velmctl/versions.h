// The versions velmctl shows: its own, and the file version of the
// VELM_WMI.dll it has loaded.
#pragma once

#include <string>

std::wstring ToolVersion();
std::wstring LibraryPath();
// "1.2.3.4", or "no version resource".
std::wstring LibraryFileVersion();
