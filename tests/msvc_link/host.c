/* A host linked the way MSVC's linker links one: no C runtime, only the
 * short-format import libraries (VELM_WMI.lib and one for velmsim.dll).
 * Its exit status says which step failed: 0 when every call answered. */
#include "velm_wmi.h"
#include "velmsim.h"

unsigned long __stdcall host_entry(void* peb)
{
    (void)peb;
    if (!VelmSim_Activate()) return 2;
    VelmSim_FreezeClock(TRUE);
    if (!IsSupportVELMWMI()) return 3;
    uint8_t value = 0;
    if (!read_hwm(0, 0x20, &value) || value != 0x26) return 4;
    if (!write_ec(0x60, 0x50)) return 5;
    value = 0;
    if (!read_ec_thread(0x60, &value) || value != 0x50) return 6;
    const uint8_t banks[2] = {0, 0}, indexes[2] = {0x20, 0x60};
    uint8_t data[2] = {0, 0};
    if (!burst_read_ec(banks, indexes, 2, data) || data[1] != 0x50) return 7;
    if (VelmSim_Peek(VELMSIM_EC, 0, 0x60) != 0x50 || VelmSim_Calls(VELMSIM_EXEC_METHOD, 0) != 4) return 8;
    return 0;
}
