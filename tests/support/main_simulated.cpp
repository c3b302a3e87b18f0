// Test processes against the simulated firmware: it stands in for the
// system's WMI before the first call of the library.
#include "support/debug_lines.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    DebugLines::Install();
    // Every test starts from the initial board, whatever a developer's shell
    // keeps in a state file or replays.
    SetEnvironmentVariableW(L"VELMSIM_STATE", nullptr);
    SetEnvironmentVariableW(L"VELMSIM_REPLAY", nullptr);
    if (!VelmSim_Activate()) {
        std::fprintf(stderr, "the simulated firmware could not be activated\n");
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
