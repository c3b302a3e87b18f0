/* A C11 host that makes its first call with velm_wmi_connect_in_mta() from
 * a main thread in the apartment the argument names, then reads a register
 * from that thread through a threaded export.  One process per apartment:
 * the library connects once.  implicit-mta: the main thread in none while
 * another thread holds the multithreaded apartment, which COM then reports
 * the main thread to be in, implicitly.
 *   sta_host coinitialize|coinitializeex-sta|oleinitialize|none|mta|implicit-mta */
#include "velm_wmi.h"
#include "velmsim.h"

#include <objbase.h>
#include <ole2.h>
#include <stdio.h>
#include <string.h>

static int failures;

static void check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "sta_host: %s\n", what);
        ++failures;
    }
}

/* The main thread's apartment: APTTYPE and APTTYPEQUALIFIER, or -1 when it
 * has none. */
static int apartment(void)
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? (int)type << 8 | (int)qualifier : -1;
}

static HANDLE mtaHeld;

/* Holds the multithreaded apartment until the process ends. */
static DWORD WINAPI hold_mta(LPVOID unused)
{
    (void)unused;
    if (SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED))) SetEvent(mtaHeld);
    Sleep(INFINITE);
    return 0;
}

static bool enter_implicit_mta(void)
{
    mtaHeld = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE holder = mtaHeld ? CreateThread(NULL, 0, hold_mta, NULL, 0, NULL) : NULL;
    if (!holder || WaitForSingleObject(mtaHeld, 10000) != WAIT_OBJECT_0) return false;
    CloseHandle(holder);
    return apartment() == ((int)APTTYPE_MTA << 8 | (int)APTTYPEQUALIFIER_IMPLICIT_MTA);
}

static bool enter(const char* how)
{
    if (strcmp(how, "coinitialize") == 0) return CoInitialize(NULL) == S_OK;
    if (strcmp(how, "coinitializeex-sta") == 0) return CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) == S_OK;
    if (strcmp(how, "oleinitialize") == 0) return OleInitialize(NULL) == S_OK;
    if (strcmp(how, "mta") == 0) return CoInitializeEx(NULL, COINIT_MULTITHREADED) == S_OK;
    if (strcmp(how, "implicit-mta") == 0) return enter_implicit_mta();
    return strcmp(how, "none") == 0;
}

int main(int argc, char** argv)
{
    if (argc != 2 || !enter(argv[1])) {
        fprintf(stderr, "usage: sta_host coinitialize|coinitializeex-sta|oleinitialize|none|mta|implicit-mta\n");
        return 2;
    }
    if (!VelmSim_Activate()) {
        fprintf(stderr, "sta_host: the simulated firmware could not be activated\n");
        return 2;
    }
    int before = apartment();
    check(velm_wmi_connect_in_mta(), "velm_wmi_connect_in_mta returned false");
    check(apartment() == before, "the main thread's apartment changed");

    VelmSim_Poke(VELMSIM_EC, 0, 0x70, 0x5A);
    uint8_t value = 0;
    check(read_ec_thread(0x70, &value), "read_ec_thread returned false");
    check(value == 0x5A, "read_ec_thread read the wrong value");
    DWORD thread = 0;
    int type = -1;
    check(VelmSim_ExecThread(VelmSim_ExecCount() - 1, &thread, &type), "the read made no firmware call");
    check(thread != GetCurrentThreadId() && type == APTTYPE_MTA, "the read did not run on an MTA worker");

    if (failures == 0) printf("sta_host (%s): connected and read through read_ec_thread\n", argv[1]);
    return failures ? 1 : 0;
}
