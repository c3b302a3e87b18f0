// Wine's own WMI has no VELMHW class: the board has no interface, and every
// call says so.
#include "support/last_status.h"
#include "velm_wmi.h"

#include <gtest/gtest.h>

TEST(StatusOfSystemWmi, NoInterfaceOnThisBoard)
{
    const Status noInterface{VELM_WMI_STATUS_NO_INTERFACE, 0,
                             "[VELMWMIManager] [CheckACPIInterface] no instance found."};
    EXPECT_FALSE(IsSupportVELMWMI());
    EXPECT_EQ(LastStatus(), noInterface) << "the probe";
    uint8_t banks[2] = {0, 0}, indexes[2] = {1, 2}, values[2] = {7, 8};
    EXPECT_FALSE(burst_read_ec(banks, indexes, 2, values));
    EXPECT_EQ(LastStatus(), noInterface) << "a burst";
    EXPECT_FALSE(write_ec_thread(0x60, 50));
    EXPECT_EQ(LastStatus(), noInterface) << "a threaded write";
}
