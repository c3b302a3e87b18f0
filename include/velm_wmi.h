/*
 * velm_wmi.h - the interface of VELM_WMI.dll for C and C++ hosts.
 *
 * Every request function is stdcall, exported by its plain name, and returns
 * a one-byte bool: true when the firmware carried out the request.  Why a
 * call returned false is the calling thread's last status,
 * velm_wmi_last_status() (at the end of the list); the library's diagnostic
 * lines also go to the debugger output (OutputDebugString).
 *
 * The first request of the process, whichever function it is, connects to the
 * firmware on the calling thread; that thread must not be in a
 * single-threaded COM apartment, or the connection fails.  The outcome is
 * final for the life of the process: after a failed connection every
 * function returns false at once and leaves its outputs untouched.  Make
 * the first call with velm_wmi_connect_in_mta() (at the end of this header),
 * which is safe from any thread.
 *
 * The same exports exist in the x86 and the x64 DLL.  On x86 narrow
 * arguments travel in a 32-bit stack slot each, on x64 in a register or a
 * 64-bit slot; only the bits of the declared width are used.  Every pointer
 * of a request must be valid; none may be null.
 */
#ifndef VELM_WMI_H
#define VELM_WMI_H

/* The version of this header and of the DLL it comes with (the DLL's file
 * version resource carries the same numbers). */
#define VELM_WMI_VERSION_MAJOR 1
#define VELM_WMI_VERSION_MINOR 0
#define VELM_WMI_VERSION_PATCH 0
#define VELM_WMI_VERSION_STRING "1.0.0"

#include <stdint.h>
#include <wchar.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(VELM_WMI_BUILDING)
#define VELM_WMI_API
#else
#define VELM_WMI_API __declspec(dllimport)
#endif
#define VELM_WMI_CALL __stdcall

#ifdef __cplusplus
static_assert(sizeof(bool) == 1, "the exports return a one-byte bool");
extern "C" {
#else
_Static_assert(sizeof(bool) == 1, "the exports return a one-byte bool");
#endif

/* Probe: true when the firmware interface is usable (connects on first use). */
VELM_WMI_API bool VELM_WMI_CALL IsSupportVELMWMI(void);

/* SMBus entry points: no transfer is made and the arguments are not read;
 * each returns true exactly when the firmware interface is usable. */
VELM_WMI_API bool VELM_WMI_CALL read_smbus_byte(uint32_t slot1, uint32_t slot2, uint32_t slot3, uint32_t slot4);
VELM_WMI_API bool VELM_WMI_CALL write_smbus_byte(uint32_t slot1, uint32_t slot2, uint32_t slot3, uint32_t slot4);
VELM_WMI_API bool VELM_WMI_CALL read_smbus_word(uint32_t slot1, uint32_t slot2, uint32_t slot3, uint32_t slot4);
VELM_WMI_API bool VELM_WMI_CALL write_smbus_word(uint32_t slot1, uint32_t slot2, uint32_t slot3, uint32_t slot4);
VELM_WMI_API bool VELM_WMI_CALL read_smbus_block(uint32_t slot1, uint32_t slot2, uint32_t slot3, uint32_t slot4);
VELM_WMI_API bool VELM_WMI_CALL write_smbus_block(uint32_t slot1, uint32_t slot2, uint32_t slot3, uint32_t slot4,
                                                  uint32_t slot5);

/* Single-register requests, one firmware call each, on the caller's thread.
 * May be called from several threads at once.
 * A read sets every output: false without a connection leaves the outputs
 * untouched; any other false sets to 0 each output that was not read.
 * A write returns true only when the firmware carried it out. */
VELM_WMI_API bool VELM_WMI_CALL read_io_byte(uint16_t wPort, uint8_t* bData);
VELM_WMI_API bool VELM_WMI_CALL write_io_byte(uint16_t wPort, uint8_t bData);
VELM_WMI_API bool VELM_WMI_CALL read_io_word(uint16_t wPort, uint16_t* wData);
VELM_WMI_API bool VELM_WMI_CALL write_io_word(uint16_t wPort, uint16_t wData);
VELM_WMI_API bool VELM_WMI_CALL read_io_dword(uint16_t wPort, uint32_t* dwData);
VELM_WMI_API bool VELM_WMI_CALL write_io_dword(uint16_t wPort, uint32_t dwData);
VELM_WMI_API bool VELM_WMI_CALL read_index_io(uint16_t wIndexPort, uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_index_io(uint16_t wIndexPort, uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL read_mem(uint32_t dwAddr, uint8_t Width, uint32_t* dwData);
VELM_WMI_API bool VELM_WMI_CALL write_mem(uint32_t dwAddr, uint8_t Width, uint32_t dwData);
VELM_WMI_API bool VELM_WMI_CALL read_pci(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width,
                                         uint32_t* dwData);
VELM_WMI_API bool VELM_WMI_CALL write_pci(uint8_t Bus, uint8_t Dev, uint8_t Func, uint16_t Reg, uint8_t Width,
                                          uint32_t dwData);
/* A model-specific register travels as two 32-bit halves (bits 63-32, 31-0). */
VELM_WMI_API bool VELM_WMI_CALL read_msr(uint32_t Index, uint32_t* DataHi, uint32_t* DataLo);
VELM_WMI_API bool VELM_WMI_CALL write_msr(uint32_t Index, uint32_t DataHi, uint32_t DataLo);
/* Index is the leaf; there is no sub-leaf. */
VELM_WMI_API bool VELM_WMI_CALL read_cpuid(uint32_t Index, uint32_t* Eax, uint32_t* Ebx, uint32_t* Ecx, uint32_t* Edx);
VELM_WMI_API bool VELM_WMI_CALL read_sio(uint8_t LDN, uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_sio(uint8_t LDN, uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL read_hwm(uint8_t Bank, uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL read_ec(uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_ec(uint8_t Index, uint8_t Data);

/* Bursts: count elements in one firmware call.  Element i is
 * (first[i], indexes[i]) for a read, plus data[i] for a write; first is the
 * bank (hardware monitor, embedded controller) or the logical device number
 * (Super I/O).  A read fills data[0..count) only when it returns true;
 * on false the array is left exactly as the caller passed it. */
VELM_WMI_API bool VELM_WMI_CALL burst_read_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                               uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_write_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                                const uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_read_ec(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                              uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_write_ec(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                               const uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_read_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count,
                                               uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_write_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count,
                                                const uint8_t* data);

/* Threaded requests: the same request as the plain twin, carried out on a
 * worker thread of its own in the multithreaded COM apartment, whatever the
 * apartment of the caller; the call returns when the worker has ended.
 * The library runs one threaded request at a time: concurrent callers wait.
 * A single read's Data is in and out: without a connection it comes back
 * unchanged, after a failed firmware call it is 0.  A burst read's data
 * array comes back unchanged on every failure. */
VELM_WMI_API bool VELM_WMI_CALL read_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL read_ec_thread(uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_ec_thread(uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL read_sio_thread(uint8_t LDN, uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_sio_thread(uint8_t LDN, uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL read_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t* Data);
VELM_WMI_API bool VELM_WMI_CALL write_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t Data);
VELM_WMI_API bool VELM_WMI_CALL burst_read_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                                      uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_write_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                                       const uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_read_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                                     uint8_t* data);
VELM_WMI_API bool VELM_WMI_CALL burst_write_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                                      const uint8_t* data);

/* Why the calling thread's last call returned false.  Every function above
 * sets it: to VELM_WMI_STATUS_OK when it returns true, to the reason when it
 * returns false.  After a failed connection every later call, on any thread,
 * reports the connection's reason.  A threaded function reports its worker's
 * outcome.  The values are fixed; new ones may be added at the end. */
typedef enum velm_wmi_status {
    VELM_WMI_STATUS_OK = 0,              /* the call succeeded (or none was made on this thread) */
    VELM_WMI_STATUS_NO_INTERFACE = 1,    /* root\WMI has no usable VELMHW instance or class on this board */
    VELM_WMI_STATUS_APARTMENT = 2,       /* the first call came from a single-threaded apartment */
    VELM_WMI_STATUS_COM_SETUP = 3,       /* COM could not be set up (CoInitializeEx, security, the locator) */
    VELM_WMI_STATUS_CONNECT = 4,         /* root\WMI could not be connected, or its proxy not set up */
    VELM_WMI_STATUS_ACCESS_DENIED = 5,   /* a step was refused for want of rights */
    VELM_WMI_STATUS_METHOD_FAILED = 6,   /* the firmware method could not be prepared or run */
    VELM_WMI_STATUS_BAD_OUTPUT = 7,      /* the method ran, but a value it returns is missing or malformed */
    VELM_WMI_STATUS_COUNT_TOO_LARGE = 8, /* a burst's count is over what one call can carry */
    VELM_WMI_STATUS_THREAD_FAILED = 9,   /* a threaded call's worker could not be started */
    VELM_WMI_STATUS_OUT_OF_MEMORY = 10,  /* memory for the request ran out */
    VELM_WMI_STATUS_NULL_OBJECT = 11     /* a COM call reported success but handed back no object */
} velm_wmi_status;
#ifdef __cplusplus
static_assert(sizeof(velm_wmi_status) == 4, "the status travels as a 32-bit value");
#else
_Static_assert(sizeof(velm_wmi_status) == 4, "the status travels as a 32-bit value");
#endif

/* Enough characters for every line the library writes on a failure. */
#define VELM_WMI_STATUS_LINE_MAX 260

/* velm_wmi_last_status: the calling thread's last status (above).  It makes
 * no connection and changes nothing, so it may be called at any time, from
 * any thread, as often as wanted.
 * hresult: when not null, receives the HRESULT of the COM or WMI call that
 * failed, 0 when the status has none (OK, a count too large, a missing
 * value, ...).
 * line: when not null and capacity is not 0, receives the diagnostic line
 * that the failure wrote to the debugger output, as a terminated string of
 * at most capacity - 1 characters (cut there when longer); an empty string
 * when the failure writes none (some silent steps) or the status is OK.
 * VELM_WMI_STATUS_LINE_MAX characters always hold the whole line. */
VELM_WMI_API velm_wmi_status VELM_WMI_CALL velm_wmi_last_status(int32_t* hresult, wchar_t* line, uint32_t capacity);

#ifdef __cplusplus
}
#endif

#if !defined(VELM_WMI_BUILDING) && !defined(VELM_WMI_NO_MTA_HELPER)
/* velm_wmi_connect_in_mta(): the process's first call of the library
 * (IsSupportVELMWMI), made where the connection can succeed; returns its
 * result.  A thread already in the multithreaded apartment calls directly.
 * Any other thread, in a single-threaded apartment (a UI thread, a thread
 * that called CoInitialize or OleInitialize) or in none yet, makes the call
 * on a new thread and waits for it, so the connection succeeds and the
 * caller's thread keeps its apartment, or stays free to choose one.  Later
 * calls from a single-threaded apartment go through the _thread functions,
 * which run on a multithreaded-apartment worker of their own.
 * If no thread can be created it returns false without calling the library.
 * It needs no import library of its own: CoGetApartmentType is looked up in
 * ole32.dll (or combase.dll) only if the process has loaded it, and a thread
 * of a process without either is in no apartment.  Define
 * VELM_WMI_NO_MTA_HELPER before including this header to leave out the
 * helper and <windows.h>. */
#include <windows.h>

static inline DWORD WINAPI velm_wmi_probe_thread(LPVOID unused)
{
    (void)unused;
    return IsSupportVELMWMI() ? 1u : 0u;
}

static inline bool velm_wmi_in_mta(void)
{
    typedef HRESULT(WINAPI * ApartmentType)(int* type, int* qualifier); /* APTTYPE, APTTYPEQUALIFIER */
    const int mta = 1, implicit = 1;                                    /* APTTYPE_MTA, ..._IMPLICIT_MTA */
    HMODULE com = GetModuleHandleW(L"combase.dll");
    if (!com) com = GetModuleHandleW(L"ole32.dll");
    if (!com) return false;
    ApartmentType getType = (ApartmentType)(void (*)(void))GetProcAddress(com, "CoGetApartmentType");
    int type = -1, qualifier = 0;
    return getType && SUCCEEDED(getType(&type, &qualifier)) && type == mta && qualifier != implicit;
}

static inline bool velm_wmi_connect_in_mta(void)
{
    if (velm_wmi_in_mta()) return IsSupportVELMWMI();
    HANDLE thread = CreateThread(NULL, 0, velm_wmi_probe_thread, NULL, 0, NULL);
    if (!thread) return false;
    DWORD result = 0;
    WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    return result == 1;
}
#endif

#endif /* VELM_WMI_H */
