/* Links through the installed package and loads the installed DLL. */
#include <velm_wmi.h>

#include <stdio.h>

int main(void)
{
    printf("firmware interface %s\n", IsSupportVELMWMI() ? "usable" : "not usable");
    return 0;
}
