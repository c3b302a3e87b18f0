// Test processes against the system's own WMI, where VELMHW does not exist.
#include "support/debug_lines.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    DebugLines::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
