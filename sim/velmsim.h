/*
 * velmsim.h - control interface of the simulated firmware (velmsim.dll).
 *
 * velmsim.dll answers the WMI client calls for root\WMI and the class VELMHW
 * in place of the system's WMI: VelmSim_Activate maps CLSID_WbemLocator to it
 * through an activation context, so VELM_WMI.dll runs unchanged against it.
 * Behind the firmware methods stands a register model (ports, memory, PCI
 * configuration, MSRs, CPUID, Super I/O, hardware monitor, embedded
 * controller) that starts from fixed contents, so reads return what writes
 * wrote.  Tests and tools steer it through the functions below; every one of
 * them is safe to call from any thread at any time.
 */
#ifndef VELMSIM_H
#define VELMSIM_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#if defined(VELMSIM_BUILDING)
#define VELMSIM_API __declspec(dllexport)
#else
#define VELMSIM_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The client calls the firmware receives; counted, and places to inject. */
typedef enum VelmSimCall {
    VELMSIM_CREATE_LOCATOR,        /* class factory CreateInstance (CoCreateInstance) */
    VELMSIM_CONNECT_SERVER,        /* IWbemLocator::ConnectServer */
    VELMSIM_QUERY_CLIENT_SECURITY, /* QueryInterface(IID_IClientSecurity) on the services */
    VELMSIM_SET_BLANKET,           /* IClientSecurity::SetBlanket (CoSetProxyBlanket) */
    VELMSIM_CREATE_INSTANCE_ENUM,  /* IWbemServices::CreateInstanceEnum */
    VELMSIM_NEXT,                  /* IEnumWbemClassObject::Next */
    VELMSIM_GET_OBJECT,            /* IWbemServices::GetObject */
    VELMSIM_GET_METHOD,            /* IWbemClassObject::GetMethod; name: the method */
    VELMSIM_SPAWN_INSTANCE,        /* IWbemClassObject::SpawnInstance; name: the method */
    VELMSIM_PUT,                   /* IWbemClassObject::Put; name: the property */
    VELMSIM_EXEC_METHOD,           /* IWbemServices::ExecMethod; name: the method */
    VELMSIM_GET,                   /* IWbemClassObject::Get; name: the property */
    VELMSIM_CALL_COUNT
} VelmSimCall;

/* What an injected fault makes of a call. */
typedef enum VelmSimMode {
    VELMSIM_FAIL,       /* return the given failure HRESULT (0: WBEM_E_FAILED) */
    VELMSIM_EMPTY,      /* succeed without a result: a null locator (CREATE_LOCATOR),
                           S_FALSE with no object (NEXT), no out-parameter object
                           (EXEC_METHOD), S_OK with VT_NULL (GET) */
    VELMSIM_WRONG_TYPE  /* GET only: a number comes back as VT_BSTR text, a string
                           (DataArray) as VT_I4 */
} VelmSimMode;

/* Back to the start: register model at its initial contents, faults, delay,
 * records and call counts cleared, the default instance name. */
VELMSIM_API void VelmSim_Reset(void);

/* Creates an activation context that maps CLSID_WbemLocator to velmsim.dll
 * (from velmsim.manifest beside the DLL) and activates it on the calling
 * thread; threads created afterwards inherit it.  Never deactivated. */
VELMSIM_API BOOL VelmSim_Activate(void);

/* Injects a fault into call, for the calls whose name matches name
 * (case-insensitive; NULL: every call).  times 0: every matching call from
 * now on; otherwise the next times matching calls.  Faults add up. */
VELMSIM_API void VelmSim_Inject(VelmSimCall call, const wchar_t *name, VelmSimMode mode,
                                HRESULT hr, unsigned times);
/* The same, letting the first skip matching calls through unharmed. */
VELMSIM_API void VelmSim_InjectAfter(VelmSimCall call, const wchar_t *name, VelmSimMode mode, HRESULT hr,
                                     unsigned skip, unsigned times);
VELMSIM_API void VelmSim_ClearFaults(void);

/* Number of calls received since the last reset, by kind (name NULL: all). */
VELMSIM_API unsigned VelmSim_Calls(VelmSimCall call, const wchar_t *name);

/* COM objects handed out by the firmware and not yet released. */
VELMSIM_API long VelmSim_LiveObjects(void);

/* The key of the one VELMHW instance (default L"ACPI\\PNP0C14\\VELM_0"). */
VELMSIM_API void VelmSim_SetInstanceName(const wchar_t *name);

/* The object path ExecMethod accepts for that instance. */
VELMSIM_API size_t VelmSim_InstancePath(wchar_t *buffer, size_t capacity);

/* Busy delay added to every ExecMethod, imitating firmware cost. */
VELMSIM_API void VelmSim_SetDelay(unsigned microseconds);

/* Replaces the DataArray text of every burst read (NULL: answer from the model). */
VELMSIM_API void VelmSim_SetDataArray(const wchar_t *text);

/* Recording of ExecMethod calls (on by default; off for benchmarks). */
VELMSIM_API void VelmSim_SetRecording(BOOL on);
VELMSIM_API unsigned VelmSim_ExecCount(void);
/* Record i (0: the oldest kept): L"<method> <name>:<cimtype>=<text> ..." with
 * the Puts made on the in-parameter object, in order.  Returns the length
 * of the full text; writes at most capacity-1 characters and a terminator. */
VELMSIM_API size_t VelmSim_ExecText(unsigned i, wchar_t *buffer, size_t capacity);
VELMSIM_API size_t VelmSim_ExecPath(unsigned i, wchar_t *buffer, size_t capacity);
/* Thread and COM apartment type (APTTYPE, -1 when COM was not initialised)
 * of the thread that made ExecMethod call i. */
VELMSIM_API BOOL VelmSim_ExecThread(unsigned i, DWORD *threadId, int *apartmentType);

/* Direct access to the register model, bypassing WMI. */
typedef enum VelmSimSpace {
    VELMSIM_IO,       /* a: port; byte */
    VELMSIM_INDEX_IO, /* a: index port, b: index; byte */
    VELMSIM_MEM,      /* a: address; byte */
    VELMSIM_PCI,      /* a: bus << 8 | dev << 3 | func, b: register; byte */
    VELMSIM_MSR,      /* a: index; 64 bits */
    VELMSIM_CPUID,    /* a: leaf, b: register 0-3 (eax, ebx, ecx, edx); 32 bits */
    VELMSIM_SIO,      /* a: logical device, b: index; byte */
    VELMSIM_HWM,      /* a: bank, b: index; byte */
    VELMSIM_EC        /* a: bank, b: index; byte (single EC requests use bank 0) */
} VelmSimSpace;
VELMSIM_API uint64_t VelmSim_Peek(VelmSimSpace space, uint32_t a, uint32_t b);
VELMSIM_API void VelmSim_Poke(VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value);

#ifdef __cplusplus
}
#endif

#endif /* VELMSIM_H */
