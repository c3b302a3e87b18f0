// The threaded exports: the request travels through the accessor's record to
// a worker thread of its own in the multithreaded apartment.
#include "exports/accessor.h"
#include "wmi/log.h"

#include "velm_wmi.h"

#include <objbase.h>

#include <vector>

namespace {

enum class Kind { SingleRead, SingleWrite, BurstRead, BurstWrite };

using SingleRead = bool (*)(VELMWMIManager&, uint32_t selector, uint8_t index, uint8_t* data);
using SingleWrite = bool (*)(VELMWMIManager&, uint32_t selector, uint8_t index, uint8_t data);
using BurstRead = bool (WMIAccessor::*)(const uint8_t*, const uint8_t*, uint32_t, uint8_t*);
using BurstWrite = bool (WMIAccessor::*)(const uint8_t*, const uint8_t*, uint32_t, const uint8_t*);

struct RequestKind {
    Kind kind = Kind::SingleRead;
    SingleRead singleRead = nullptr;
    SingleWrite singleWrite = nullptr;
    BurstRead burstRead = nullptr;
    BurstWrite burstWrite = nullptr;
};

// Indexed by request type code; code 0 is not a request.
const RequestKind kRequests[] = {
    {},
    {.kind = Kind::SingleRead,
     .singleRead = [](VELMWMIManager& m, uint32_t s, uint8_t i, uint8_t* d) { return m.read_hwm(uint8_t(s), i, d); }},
    {.kind = Kind::SingleWrite,
     .singleWrite = [](VELMWMIManager& m, uint32_t s, uint8_t i, uint8_t d) { return m.write_hwm(uint8_t(s), i, d); }},
    {.kind = Kind::BurstRead, .burstRead = &WMIAccessor::ReadHwmBurst},
    {.kind = Kind::BurstWrite, .burstWrite = &WMIAccessor::WriteHwmBurst},
    {.kind = Kind::SingleRead,
     .singleRead = [](VELMWMIManager& m, uint32_t, uint8_t i, uint8_t* d) { return m.ReadEC(i, d); }},
    {.kind = Kind::SingleWrite,
     .singleWrite = [](VELMWMIManager& m, uint32_t, uint8_t i, uint8_t d) { return m.WriteEC(i, d); }},
    {.kind = Kind::BurstRead, .burstRead = &WMIAccessor::ReadEcBurst},
    {.kind = Kind::BurstWrite, .burstWrite = &WMIAccessor::WriteEcBurst},
    {.kind = Kind::SingleRead,
     .singleRead = [](VELMWMIManager& m, uint32_t s, uint8_t i, uint8_t* d) { return m.ReadSIO(uint8_t(s), i, d); }},
    {.kind = Kind::SingleWrite,
     .singleWrite = [](VELMWMIManager& m, uint32_t s, uint8_t i, uint8_t d) { return m.WriteSIO(uint8_t(s), i, d); }},
    {.kind = Kind::SingleRead,
     .singleRead = [](VELMWMIManager& m, uint32_t s, uint8_t i, uint8_t* d) { return m.ReadIndexIO(uint16_t(s), i, d); }},
    {.kind = Kind::SingleWrite,
     .singleWrite = [](VELMWMIManager& m, uint32_t s, uint8_t i, uint8_t d) { return m.WriteIndexIO(uint16_t(s), i, d); }},
};
constexpr uint32_t kRequestCount = sizeof(kRequests) / sizeof(kRequests[0]);

// The worker's private copies of the record.
struct WorkingCopies {
    explicit WorkingCopies(const ThreadRequest& request)
        : selectorBytes(request.count), indexBytes(request.count), valueBytes(request.count),
          selectors(request.count)
    {
        for (uint32_t i = 0; i < request.count; ++i) {
            selectorBytes[i] = static_cast<uint8_t>(request.selectors[i]);
            indexBytes[i] = static_cast<uint8_t>(request.indexes[i]);
            valueBytes[i] = static_cast<uint8_t>(request.values[i]);
            selectors[i] = request.selectors[i];
        }
    }
    std::vector<uint8_t> selectorBytes, indexBytes, valueBytes;
    std::vector<uint32_t> selectors;  // whole, for the 16-bit index port
};

bool RunRequest(WMIAccessor& accessor)
{
    ThreadRequest& request = accessor.request;
    if (request.requestType == 0 || request.requestType >= kRequestCount) {
        Log(L"[VELMWMIManager] [threadDealCom] function not defined.");
        return false;
    }
    const RequestKind& kind = kRequests[request.requestType];
    WorkingCopies copies(request);
    const uint32_t n = request.count;
    switch (kind.kind) {
    case Kind::SingleRead: {
        bool ok = false;
        if (accessor.EnsureConnected()) {
            uint8_t received = 0;
            ok = kind.singleRead(*accessor.manager, copies.selectors[0], copies.indexBytes[0], &received);
            copies.valueBytes[0] = received;
        }
        request.values.assign(1, copies.valueBytes[0]);
        return ok;
    }
    case Kind::SingleWrite:
        return accessor.EnsureConnected() &&
               kind.singleWrite(*accessor.manager, copies.selectors[0], copies.indexBytes[0], copies.valueBytes[0]);
    case Kind::BurstRead: {
        const bool ok = (accessor.*kind.burstRead)(copies.selectorBytes.data(), copies.indexBytes.data(), n,
                                                   copies.valueBytes.data());
        request.values.assign(copies.valueBytes.begin(), copies.valueBytes.end());
        return ok;
    }
    case Kind::BurstWrite:
        return (accessor.*kind.burstWrite)(copies.selectorBytes.data(), copies.indexBytes.data(), n,
                                           copies.valueBytes.data());
    }
    return false;
}

DWORD WINAPI threadDealCom(LPVOID parameter)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // An exception here (an allocation that failed) is a failed request.
    return Guarded([&] { return RunRequest(*static_cast<WMIAccessor*>(parameter)); }) ? 0 : 1;
}

// One threaded request at a time in the process: the record is shared.
SRWLOCK requestLock = SRWLOCK_INIT;

struct RequestGuard {
    RequestGuard() { AcquireSRWLockExclusive(&requestLock); }
    ~RequestGuard() { ReleaseSRWLockExclusive(&requestLock); }
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;
};

// Runs the filled record on a worker and waits for it. Without a worker
// the request did not run: false, and the record keeps the caller's values.
bool RunWorker(WMIAccessor& accessor, uint32_t code)
{
    ThreadRequest& request = accessor.request;
    request.requestType = code;
    request.workerThread = CreateThread(nullptr, 0, threadDealCom, &accessor, 0, nullptr);
    if (!request.workerThread) return false;
    DWORD exitCode = 0;
    WaitForSingleObject(request.workerThread, INFINITE);
    GetExitCodeThread(request.workerThread, &exitCode);
    CloseHandle(request.workerThread);
    return exitCode == 0;
}

bool ThreadedSingle(uint32_t code, uint32_t selector, uint8_t index, uint8_t value, uint8_t* readBack) noexcept
{
    return Guarded([&] {
        RequestGuard guard;
        WMIAccessor& accessor = GetAccessor();
        accessor.SetSingleRequest(selector, index, value);
        const bool ok = RunWorker(accessor, code);
        if (readBack) *readBack = static_cast<uint8_t>(accessor.request.values[0]);
        return ok;
    });
}

bool ThreadedBurst(uint32_t code, const uint8_t* first, const uint8_t* second, uint32_t count, const uint8_t* data,
                   uint8_t* readBack) noexcept
{
    return Guarded([&] {
        RequestGuard guard;
        WMIAccessor& accessor = GetAccessor();
        accessor.SetBurstRequest(first, second, count, data);
        const bool ok = RunWorker(accessor, code);
        if (readBack) {
            for (uint32_t i = 0; i < accessor.request.count; ++i)
                readBack[i] = static_cast<uint8_t>(accessor.request.values[i]);
        }
        return ok;
    });
}

}  // namespace

extern "C" {

bool __stdcall read_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(1, Bank, Index, *Data, Data);
}
bool __stdcall write_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(2, Bank, Index, Data, nullptr);
}
bool __stdcall burst_read_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ThreadedBurst(3, banks, indexes, count, data, data);
}
bool __stdcall burst_write_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                      const uint8_t* data)
{
    return ThreadedBurst(4, banks, indexes, count, data, nullptr);
}
bool __stdcall read_ec_thread(uint8_t Index, uint8_t* Data) { return ThreadedSingle(5, 0, Index, *Data, Data); }
bool __stdcall write_ec_thread(uint8_t Index, uint8_t Data) { return ThreadedSingle(6, 0, Index, Data, nullptr); }
bool __stdcall burst_read_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ThreadedBurst(7, banks, indexes, count, data, data);
}
bool __stdcall burst_write_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                     const uint8_t* data)
{
    return ThreadedBurst(8, banks, indexes, count, data, nullptr);
}
bool __stdcall read_sio_thread(uint8_t LDN, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(9, LDN, Index, *Data, Data);
}
bool __stdcall write_sio_thread(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(10, LDN, Index, Data, nullptr);
}
bool __stdcall read_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(11, wIndexPort, Index, *Data, Data);
}
bool __stdcall write_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(12, wIndexPort, Index, Data, nullptr);
}

}  // extern "C"
