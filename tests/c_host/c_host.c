/* A host written in C11: velm_wmi.h compiles as C and the import library
 * links.  Runs the main kinds of call against the simulated firmware.  It
 * connects with velm_wmi_connect_in_mta() and links no ole32: the helper
 * needs no import library of its own. */
#include "velm_wmi.h"
#include "velmsim.h"

#include <stdio.h>

static int failures;

static void check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "c_host: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    /* Before the first call of the library: it connects once. */
    if (!VelmSim_Activate()) {
        fprintf(stderr, "c_host: the simulated firmware could not be activated\n");
        return 2;
    }
    check(velm_wmi_connect_in_mta(), "velm_wmi_connect_in_mta");

    VelmSim_Poke(VELMSIM_HWM, 0, 0x20, 0x26);
    uint8_t value = 0;
    check(read_hwm(0, 0x20, &value) && value == 0x26, "read_hwm");

    check(write_ec(0x60, 0x50), "write_ec");
    value = 0;
    check(read_ec(0x60, &value) && value == 0x50, "read_ec after write_ec");

    uint32_t hi = 0, lo = 0;
    VelmSim_Poke(VELMSIM_MSR, 0x1A2, 0, 0x0000000100640000ull);
    check(read_msr(0x1A2, &hi, &lo) && hi == 1 && lo == 0x00640000, "read_msr");

    uint8_t banks[4] = {0, 0, 1, 1};
    uint8_t indexes[4] = {0x20, 0x21, 0x20, 0x21};
    uint8_t data[4] = {0};
    for (int i = 0; i < 4; ++i) VelmSim_Poke(VELMSIM_HWM, banks[i], indexes[i], 0x40 + i);
    check(burst_read_hwm(banks, indexes, 4, data), "burst_read_hwm");
    for (int i = 0; i < 4; ++i) check(data[i] == 0x40 + i, "burst_read_hwm data");

    if (failures == 0) puts("c_host: all calls answered as expected");
    return failures ? 1 : 0;
}
