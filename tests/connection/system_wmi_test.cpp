// Against the system's own WMI, which has no VELMHW class: not supported,
// cleanly.
#include "support/debug_lines.h"
#include "velm_wmi.h"

#include <gtest/gtest.h>

// The first support query connects and logs that no instance exists, the reads then fail without
// touching their outputs, and a second query fails again without logging anything more.
TEST(SystemWmi, ReportsNotSupportedAndTouchesNothing)
{
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(),
              (std::vector<std::string>{"[VELMWMIManager] [ConnectToServer] successfully.",
                                        "[VELMWMIManager] [CheckACPIInterface] no instance found."}));
    uint8_t data = 0x5A;
    EXPECT_FALSE(read_hwm(0, 0x20, &data));
    EXPECT_FALSE(read_hwm_thread(0, 0x20, &data));
    // The nonzero start values would reveal a failing burst that cleared its outputs.
    uint8_t banks[2] = {0, 0}, indexes[2] = {1, 2}, values[2] = {7, 8};
    EXPECT_FALSE(burst_read_ec(banks, indexes, 2, values));
    EXPECT_EQ(data, 0x5A);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 8);
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(DebugLines::Take(), std::vector<std::string>{});
}
