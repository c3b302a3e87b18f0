/* The real VELM_WMI.dll and the simulated firmware in a Wine process of their
 * own, driven line by line over stdin and stdout by the Linux relay that
 * Mono loads as libVELM_WMI.so (status_relay_client.c): so the C# binding meets the
 * library's real statuses.  One library process per connection scenario.
 * Requests, one a line, answered with one line:
 *   inject CALL NAME MODE HR SKIP TIMES  VelmSim_InjectAfter (NAME "-": any)
 *   dataarray TEXT                       VelmSim_SetDataArray ("-": none)
 *   clear                                the faults and the DataArray text
 *   sta                                  this thread joins a single-threaded apartment
 *   call EXPORT ARG...                   answer: "RESULT OUTPUT..." (numbers in decimal,
 *                                        arrays as hex text)
 *   status                               answer: "STATUS HRESULT LINE" */
#include "velm_wmi.h"
#include "velmsim.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_ELEMENTS 64

static unsigned long Number(const char* text)
{
    return strtoul(text ? text : "0", NULL, 0);
}

static void Bytes(const char* hex, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count && i < MAX_ELEMENTS; ++i) {
        char pair[3] = {hex && hex[2 * i] ? hex[2 * i] : '0', hex && hex[2 * i] ? hex[2 * i + 1] : '0', 0};
        out[i] = (uint8_t)strtoul(pair, NULL, 16);
    }
}

static void PrintBytes(const uint8_t* data, uint32_t count)
{
    putchar(' ');
    for (uint32_t i = 0; i < count && i < MAX_ELEMENTS; ++i) printf("%02x", data[i]);
}

static wchar_t* Wide(const char* text)
{
    static wchar_t wide[260];
    if (!text || strcmp(text, "-") == 0) return NULL;
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 260);
    return wide;
}

/* The exports the C# runs reach, argument for argument. */
static void Call(char** arg)
{
    const char* name = arg[0];
    uint8_t byte = (uint8_t)Number(arg[2]);
    uint8_t first[MAX_ELEMENTS], second[MAX_ELEMENTS], data[MAX_ELEMENTS];
    uint32_t count = (uint32_t)Number(arg[3]);
    if (strncmp(name, "burst_", 6) == 0) {
        Bytes(arg[1], first, count);
        Bytes(arg[2], second, count);
        Bytes(arg[4], data, count);
    }
    bool ok = false;
    if (strcmp(name, "IsSupportVELMWMI") == 0)
        ok = IsSupportVELMWMI();
    else if (strcmp(name, "read_ec") == 0)
        ok = read_ec((uint8_t)Number(arg[1]), &byte);
    else if (strcmp(name, "read_ec_thread") == 0)
        ok = read_ec_thread((uint8_t)Number(arg[1]), &byte);
    else if (strcmp(name, "write_hwm") == 0)
        ok = write_hwm((uint8_t)Number(arg[1]), (uint8_t)Number(arg[2]), (uint8_t)Number(arg[3]));
    else if (strcmp(name, "write_hwm_thread") == 0)
        ok = write_hwm_thread((uint8_t)Number(arg[1]), (uint8_t)Number(arg[2]), (uint8_t)Number(arg[3]));
    else if (strcmp(name, "burst_read_hwm") == 0)
        ok = burst_read_hwm(first, second, count, data);
    else if (strcmp(name, "burst_read_ec_thread") == 0)
        ok = burst_read_ec_thread(first, second, count, data);
    else if (strcmp(name, "burst_write_sio") == 0)
        ok = burst_write_sio(first, second, count, data);
    printf("%d", ok ? 1 : 0);
    if (strcmp(name, "read_ec") == 0 || strcmp(name, "read_ec_thread") == 0) printf(" %u", byte);
    if (strncmp(name, "burst_read", 10) == 0) PrintBytes(data, count);
    putchar('\n');
}

static void Status(void)
{
    int32_t hr = 0;
    wchar_t line[VELM_WMI_STATUS_LINE_MAX];
    char narrow[VELM_WMI_STATUS_LINE_MAX * 3];
    const velm_wmi_status status = velm_wmi_last_status(&hr, line, VELM_WMI_STATUS_LINE_MAX);
    WideCharToMultiByte(CP_UTF8, 0, line, -1, narrow, sizeof narrow, NULL, NULL);
    printf("%d %ld %s\n", (int)status, (long)hr, narrow);
}

int main(void)
{
    SetEnvironmentVariableW(L"VELMSIM_STATE", NULL);
    SetEnvironmentVariableW(L"VELMSIM_REPLAY", NULL);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    setvbuf(stdout, NULL, _IONBF, 0);
    if (!VelmSim_Activate()) return 2;
    char text[1024];
    while (fgets(text, sizeof text, stdin)) {
        char* arg[8] = {0};
        int n = 0;
        for (char* token = strtok(text, " \r\n"); token && n < 8; token = strtok(NULL, " \r\n")) arg[n++] = token;
        if (n == 0) continue;
        if (strcmp(arg[0], "inject") == 0 && n == 7) {
            const BOOL done =
                VelmSim_InjectAfter((VelmSimCall)Number(arg[1]), Wide(arg[2]), (VelmSimMode)Number(arg[3]),
                                    (HRESULT)Number(arg[4]), (unsigned)Number(arg[5]), (unsigned)Number(arg[6]));
            puts(done ? "ok" : "refused");
        } else if (strcmp(arg[0], "dataarray") == 0 && n == 2) {
            VelmSim_SetDataArray(Wide(arg[1]));
            puts("ok");
        } else if (strcmp(arg[0], "clear") == 0) {
            VelmSim_ClearFaults();
            VelmSim_SetDataArray(NULL);
            puts("ok");
        } else if (strcmp(arg[0], "sta") == 0) {
            puts(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) == S_OK ? "ok" : "refused");
        } else if (strcmp(arg[0], "call") == 0 && n >= 2) {
            Call(arg + 1);
        } else if (strcmp(arg[0], "status") == 0) {
            Status();
        } else {
            puts("unknown");
        }
    }
    return 0;
}
