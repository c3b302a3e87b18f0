// The calling thread's last status: why its current call failed, the HRESULT
// of the step that failed and the line that step wrote. Kept in the thread's
// own TLS slots, so that no thread pays for a record it never fills and a
// worker thread leaves nothing behind when it ends.
#pragma once

#include "velm_wmi.h"

#include <windows.h>

#include <wbemcli.h>

#include <atomic>

struct LastStatus {
    velm_wmi_status status;
    HRESULT hr;
    const wchar_t* line;  // text that lives as long as the process, or null
};

namespace StatusSlots {

struct Slots {
    DWORD status = TlsAlloc();
    DWORD hr = TlsAlloc();
    DWORD line = TlsAlloc();
    // Given back when the module unloads: a host that loads and frees the
    // DLL again and again would run out of the process's slots.
    ~Slots()
    {
        for (DWORD slot : {status, hr, line}) TlsFree(slot);
    }
};

// Taken when the module loads, so that no call pays a first-use test.
inline const Slots kSlots;

inline const Slots& Get()
{
    return kSlots;
}

// Set by the process's first failure: until then every thread's status is
// OK, and a call need not look at its own.
inline std::atomic<bool> failureRecorded{false};

}  // namespace StatusSlots

inline LastStatus CurrentStatus()
{
    const StatusSlots::Slots& slots = StatusSlots::Get();
    const auto status = static_cast<velm_wmi_status>(reinterpret_cast<uintptr_t>(TlsGetValue(slots.status)));
    if (status == VELM_WMI_STATUS_OK) return {VELM_WMI_STATUS_OK, S_OK, nullptr};
    return {status, static_cast<HRESULT>(reinterpret_cast<uintptr_t>(TlsGetValue(slots.hr))),
            static_cast<const wchar_t*>(TlsGetValue(slots.line))};
}

inline void SetStatus(const LastStatus& last)
{
    const StatusSlots::Slots& slots = StatusSlots::Get();
    if (last.status != VELM_WMI_STATUS_OK) StatusSlots::failureRecorded.store(true, std::memory_order_relaxed);
    TlsSetValue(slots.status, reinterpret_cast<void*>(static_cast<uintptr_t>(last.status)));
    TlsSetValue(slots.hr, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(last.hr))));
    TlsSetValue(slots.line, const_cast<wchar_t*>(last.line));
}

// Each call starts from OK: only a failure below changes it. Every call
// passes here, so a process without failures pays one load for it.
inline void ClearStatus()
{
    if (!StatusSlots::failureRecorded.load(std::memory_order_relaxed)) return;
    const DWORD slot = StatusSlots::Get().status;
    if (TlsGetValue(slot)) TlsSetValue(slot, nullptr);
}

// Records why the current call failed; a refusal for want of rights is
// reported as such, whichever step it came from. Returns false.
inline bool Fail(velm_wmi_status why, HRESULT hr = S_OK)
{
    if (hr == E_ACCESSDENIED || hr == static_cast<HRESULT>(WBEM_E_ACCESS_DENIED)) why = VELM_WMI_STATUS_ACCESS_DENIED;
    SetStatus({why, hr, nullptr});
    return false;
}

// A COM step: true when hr is a success; otherwise the failure is recorded.
inline bool Succeeded(HRESULT hr, velm_wmi_status why)
{
    return SUCCEEDED(hr) || Fail(why, hr);
}

// The line a failed step wrote, for the status that step recorded.
inline void NoteFailureLine(const wchar_t* line)
{
    TlsSetValue(StatusSlots::Get().line, const_cast<wchar_t*>(line));
}
