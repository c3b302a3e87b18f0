/* Links through the installed package and loads the installed DLL.
 *   velm_package_host [--simulate]
 * --simulate: activates velmsim.dll from the host's folder first, looked up
 * at run time as a host that also runs on a real board would. */
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <velm_wmi.h>

typedef BOOL (*ActivateFunction)(void);

static BOOL activate_simulated_firmware(void)
{
    HMODULE simulator = LoadLibraryW(L"velmsim.dll");
    ActivateFunction activate =
        simulator ? (ActivateFunction)(void (*)(void))GetProcAddress(simulator, "VelmSim_Activate") : NULL;
    return activate && activate();
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--simulate") == 0 && !activate_simulated_firmware()) {
        puts("the simulated firmware could not be activated");
        return 2;
    }
    printf("firmware interface %s\n", IsSupportVELMWMI() ? "usable" : "not usable");
    uint8_t value = 0;
    if (read_hwm(0, 0x20, &value)) printf("read_hwm 0 0x20: 0x%02x\n", value);
    return 0;
}
