/*
 * velmsim.h - control interface of the simulated firmware (velmsim.dll).
 *
 * velmsim.dll answers the WMI client calls for root\WMI and the class VELMHW
 * in place of the system's WMI: VelmSim_Activate maps CLSID_WbemLocator to it
 * through an activation context, so VELM_WMI.dll runs unchanged against it.
 * Behind the firmware methods stands a register model (ports, memory, PCI
 * configuration, MSRs, CPUID, Super I/O, hardware monitor, embedded
 * controller) that starts from fixed contents, so reads return what writes
 * wrote, and a living board in bank 0 of the hardware monitor and the EC,
 * both as a board profile describes them (VELMSIM_BOARD, VelmSim_LoadBoard;
 * by default the built-in one, the kit's sim/boards/default.json): a load of
 * idle stretches and bursts of seconds to a minute heats the sensors, each
 * fan's speed follows the duty the host writes and its tachometer jitters,
 * temperatures drift about a degree with hysteresis, voltages wander a step.
 * Every second of board time changes registers of both banks.  It all moves
 * on the board clock, in ticks of 100 ms, deterministically from a seed: the
 * same seed, clock steps and writes give the same readings on every run and
 * on both widths.  Tests and hosts steer it through the functions below;
 * every one of them is safe to call from any thread at any time.
 *
 * The default board map (hwm: bank 0 of the hardware monitor; ec: the
 * embedded controller, bank 0, which read_ec/write_ec reach):
 *
 *   register       what                         unit, range          at time 0
 *   ec 0x60        CPU fan duty, host-written   %, 0-100 (more: 100)  35
 *   ec 0x61        case fan duty, host-written  %, 0-100 (more: 100)  40
 *   ec 0x62-0x63   CPU fan speed, big-endian    rpm, 600-4600         2000
 *   ec 0x64-0x65   case fan speed, big-endian   rpm, 700-2300         1340
 *   hwm 0x28       CPU fan tachometer count     168750/rpm; 0xFF:     84
 *   hwm 0x29       case fan tachometer count    below 662 rpm         126
 *   hwm 0x20       system temperature           deg C, one byte       38
 *   hwm 0x21       CPU temperature              deg C                 45
 *   ec 0x50        CPU package temperature      deg C                 48
 *   ec 0x51        chipset temperature          deg C                 39
 *   ec 0x53        VRM temperature              deg C                 44
 *   hwm 0x40       Vcore                        8 mV steps, +-1 and   0x96 (1.200 V)
 *                                               up to 3 less at load
 *   hwm 0x42       +3.3 V, behind a 1:2 divider 8 mV steps, +-1       0xD0 (3.328 V)
 *
 * A fan reaches the speed of its duty with a lag of 1.5 s (CPU fan) or 3 s
 * (case fan), linear from its lowest speed at 0 % to its highest at 100 %.
 * The CPU fan cools hwm 0x21 and ec 0x50 and 0x53, the case fan hwm 0x20 and
 * ec 0x51: from the duties at time 0 to full speed, 6 to 18 degrees less; a
 * full load adds 6 to 30 degrees; the sensors follow with lags of 6 to 60 s.
 * At time 0 the board is in balance and reads the values above.  Other
 * registers of bank 0 hold fixed readings: temperatures hwm 0x22-0x27 and
 * ec 0x52 (ambient), fan counts hwm 0x2A and 0x2E, voltages hwm 0x41,
 * 0x43-0x45.
 *
 * A living register that is written, through the firmware or VelmSim_Poke,
 * keeps the written value until the next reset: a forced reading.
 *
 * VELMSIM_STATE=FILE in the environment keeps the board (registers, clock,
 * seed) in FILE, shared by every process that names it: loaded at
 * activation, taken in again whenever it is not what this process read or
 * wrote last, saved after every write (to a temporary file that then
 * replaces FILE, or the file a link FILE points to), all under a lock on
 * FILE.lock (a folder where it cannot be made gives FILE's board, and every
 * write fails).  Board time goes on from the file's, plus the real
 * time since it was saved (the board lives on between processes), and never
 * runs back.  A missing FILE starts the initial board; a FILE that cannot be read
 * or parsed, or was saved with another board profile, is left as it is, and
 * the process keeps a board of its own whose writes fail (see
 * VelmSim_StateProblem).  A write lasts or fails: a firmware write whose
 * save fails, or that waited more than VELMSIM_STATE_LOCK_MS (0 to 600000,
 * default 5000; any other value fails every call) for the lock, fails and is
 * undone; after a wait in vain, later calls that find the lock held fail
 * at once, until the process has had it again.  Without the variable every process
 * starts afresh.  The format is text, one item a line, described in the
 * README.
 *
 * VELMSIM_REPLAY=FILE replays a recording of velmctl monitor --record (JSON
 * lines, version 1; see velmctl's help and README): every register it holds
 * takes, at each board time, the value of the latest sample at or before it
 * (before the first, the first's; a null value keeps the one before), over
 * whatever the board or a write gave it; the other registers behave as
 * usual.  Recording time 0 is board time 0.  A recording that cannot be
 * read or parsed is not replayed at all (see VelmSim_ReplayProblem).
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
    VELMSIM_FAIL,      /* return the given failure HRESULT (0: WBEM_E_FAILED) */
    VELMSIM_EMPTY,     /* succeed without a result: a null locator (CREATE_LOCATOR),
                          S_FALSE with no object (NEXT), no out-parameter object
                          (EXEC_METHOD), S_OK with VT_NULL (GET) */
    VELMSIM_WRONG_TYPE /* GET only: a number comes back as VT_BSTR text, a string
                          (DataArray) as VT_I4 */
} VelmSimMode;

/* Back to the start: the board profile the process started with
 * (VELMSIM_BOARD's or the default), register model at its initial contents,
 * board time 0 and seed 1 (a frozen clock stays frozen), faults, delay, records and call
 * counts cleared, the default instance name. */
VELMSIM_API void VelmSim_Reset(void);

/* Creates an activation context that maps CLSID_WbemLocator to velmsim.dll
 * (from velmsim.manifest beside the DLL) and activates it on the calling
 * thread; threads created afterwards inherit it.  Never deactivated.  Call it
 * before the library's first call; it also loads the VELMSIM_STATE file. */
VELMSIM_API BOOL VelmSim_Activate(void);

/* Injects a fault into call, for the calls whose name matches name
 * (NULL: every call).  times 0: every matching call from now on; otherwise
 * the next times matching calls.  Faults add up.  The names:
 *   VELMSIM_EXEC_METHOD, VELMSIM_GET_METHOD, VELMSIM_SPAWN_INSTANCE: the
 *     name of an export that calls the firmware (L"read_ec", L"write_ec_thread",
 *     L"burst_read_hwm", ...: every export of velm_wmi.h but IsSupportVELMWMI
 *     and the SMBus ones, which make no method call), or the firmware
 *     method's own name (case-insensitive);
 *   VELMSIM_PUT, VELMSIM_GET: a parameter of a firmware method (L"Data",
 *     L"DataArray", L"Index", ...) or L"InstanceName" (case-insensitive);
 *   VELMSIM_CONNECT_SERVER (namespace), VELMSIM_CREATE_INSTANCE_ENUM (class),
 *     VELMSIM_GET_OBJECT (object path): any text, case-insensitive;
 *   the other calls have no name: NULL only.
 * A name that matches nothing is refused: FALSE, nothing injected, and
 * VelmSim_InjectProblem says why. */
VELMSIM_API BOOL VelmSim_Inject(VelmSimCall call, const wchar_t* name, VelmSimMode mode, HRESULT hr, unsigned times);
/* The same, letting the first skip matching calls through unharmed. */
VELMSIM_API BOOL VelmSim_InjectAfter(VelmSimCall call, const wchar_t* name, VelmSimMode mode, HRESULT hr, unsigned skip,
                                     unsigned times);
/* Why the last VelmSim_Inject or VelmSim_InjectAfter refused its fault, as
 * one line; 0 and an empty text when it did not.  Returns the length of the
 * full text; writes at most capacity-1 characters and a terminator. */
VELMSIM_API size_t VelmSim_InjectProblem(wchar_t* buffer, size_t capacity);
VELMSIM_API void VelmSim_ClearFaults(void);

/* Number of calls received since the last reset, by kind (name NULL: all;
 * a name as VelmSim_Inject takes it, an export's included). */
VELMSIM_API unsigned VelmSim_Calls(VelmSimCall call, const wchar_t* name);

/* COM objects handed out by the firmware and not yet released. */
VELMSIM_API long VelmSim_LiveObjects(void);

/* The key of the one VELMHW instance (default L"ACPI\\PNP0C14\\VELM_0"). */
VELMSIM_API void VelmSim_SetInstanceName(const wchar_t* name);

/* The object path ExecMethod accepts for that instance. */
VELMSIM_API size_t VelmSim_InstancePath(wchar_t* buffer, size_t capacity);

/* Busy delay added to every ExecMethod, imitating firmware cost. */
VELMSIM_API void VelmSim_SetDelay(unsigned microseconds);

/* Replaces the DataArray text of every burst read, e.g. with one too short or
 * with characters that are no hex digits (NULL: answer from the model). */
VELMSIM_API void VelmSim_SetDataArray(const wchar_t* text);

/* Recording of ExecMethod calls (on by default; off for benchmarks). */
VELMSIM_API void VelmSim_SetRecording(BOOL on);
VELMSIM_API unsigned VelmSim_ExecCount(void);
/* Record i (0: the oldest kept): L"<method> <name>:<cimtype>=<text> ..." with
 * the Puts made on the in-parameter object, in order.  Returns the length
 * of the full text; writes at most capacity-1 characters and a terminator. */
VELMSIM_API size_t VelmSim_ExecText(unsigned i, wchar_t* buffer, size_t capacity);
VELMSIM_API size_t VelmSim_ExecPath(unsigned i, wchar_t* buffer, size_t capacity);
/* Thread and COM apartment type (APTTYPE, -1 when COM was not initialised)
 * of the thread that made ExecMethod call i. */
VELMSIM_API BOOL VelmSim_ExecThread(unsigned i, DWORD* threadId, int* apartmentType);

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
/* Arguments beyond a space's range wrap to it.  A poke is a write: it holds a
 * living register at its value. */
VELMSIM_API uint64_t VelmSim_Peek(VelmSimSpace space, uint32_t a, uint32_t b);
VELMSIM_API void VelmSim_Poke(VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value);

/* The board clock: by default real time since activation (or since the time
 * of the state file).  Frozen, it moves only when advanced: tests step the
 * board instead of waiting.  TRUE stops it where it stands, FALSE lets it run
 * on from there. */
VELMSIM_API void VelmSim_FreezeClock(BOOL frozen);
/* Moves board time forward, frozen or running; the board steps through it. */
VELMSIM_API void VelmSim_AdvanceClock(uint32_t milliseconds);
/* Board time in milliseconds. */
VELMSIM_API uint64_t VelmSim_ClockMs(void);
/* Starts the board afresh (all registers at their initial contents, board
 * time 0) with the load pattern of seed; faults and the rest stay. */
VELMSIM_API void VelmSim_SetSeed(uint32_t seed);

/* What went wrong with the VELMSIM_STATE file (unreadable, malformed, not
 * saved, its lock not had in time), as one line of text; the latest problem
 * stays.  0 and an empty text when nothing did.
 * Returns the length of the full text; writes at most capacity-1 characters
 * and a terminator. */
VELMSIM_API size_t VelmSim_StateProblem(wchar_t* buffer, size_t capacity);

/* The same for the VELMSIM_REPLAY recording (unreadable, malformed), or a
 * recording made on another board profile, which is replayed all the same. */
VELMSIM_API size_t VelmSim_ReplayProblem(wchar_t* buffer, size_t capacity);

/* Board profiles (JSON, "velmsim-board": 1; the schema is in the README):
 * the board's identification, fixed register contents and living parts.
 * VELMSIM_BOARD=FILE in the environment names the profile at the start;
 * without it the board is the built-in default (the kit's
 * sim/boards/default.json, the board map above).  VelmSim_LoadBoard starts
 * the board afresh from FILE's profile (all registers at their initial
 * contents, board time 0, the seed kept); a profile that cannot be read or
 * parsed is not used at all: FALSE, the board stays as it was, and
 * VelmSim_BoardProblem says why (path, line, column, what is wrong). */
VELMSIM_API BOOL VelmSim_LoadBoard(const wchar_t* path);
/* What went wrong with the last profile named (VELMSIM_BOARD or
 * VelmSim_LoadBoard); 0 and an empty text when nothing did. */
VELMSIM_API size_t VelmSim_BoardProblem(wchar_t* buffer, size_t capacity);
/* The name of the board's profile (L"default" for the built-in one). */
VELMSIM_API size_t VelmSim_BoardName(wchar_t* buffer, size_t capacity);
/* The board's profile as JSON text (UTF-8), which VelmSim_LoadBoard takes
 * back.  Returns the length of the full text; writes at most capacity-1
 * bytes and a terminator. */
VELMSIM_API size_t VelmSim_BoardProfile(char* buffer, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* VELMSIM_H */
