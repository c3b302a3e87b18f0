// The threaded exports: the request travels through the accessor's record to
// a worker thread of its own in the multithreaded apartment.
#include "exports/accessor.h"
#include "exports/thread_request.h"
#include "velm_wmi.h"
#include "wmi/log.h"

#include <objbase.h>

#include <iterator>
#include <tuple>

namespace {

// One threaded request: what the worker runs on the record.
struct RequestRow {
    RequestCode code;
    bool (*run)(WMIAccessor& accessor, ThreadRequest& request);
};

// Where a single request's register is, as its operation takes it.
std::tuple<uint8_t, uint8_t> BankAndIndex(const ThreadRequest& r)
{
    return {static_cast<uint8_t>(r.selector), static_cast<uint8_t>(r.index)};
}
std::tuple<uint8_t> IndexAlone(const ThreadRequest& r)
{
    return {static_cast<uint8_t>(r.index)};
}
std::tuple<uint16_t, uint8_t> PortAndIndex(const ThreadRequest& r)
{
    return {static_cast<uint16_t>(r.selector), static_cast<uint8_t>(r.index)};
}

// A single read, once connected: a received byte that starts at 0 replaces
// the caller's whatever the read returned.
template <auto read, auto address>
bool SingleRead(WMIAccessor& accessor, ThreadRequest& r)
{
    VELMWMIManager* manager = accessor.ConnectedManager();
    if (!manager) return false;
    uint8_t received = 0;
    const bool ok = std::apply([&](auto... at) { return (manager->*read)(at..., &received); }, address(r));
    r.value = received;
    return ok;
}

template <auto write, auto address>
bool SingleWrite(WMIAccessor& accessor, ThreadRequest& r)
{
    VELMWMIManager* manager = accessor.ConnectedManager();
    const uint8_t data = static_cast<uint8_t>(r.value);
    return manager && std::apply([&](auto... at) { return (manager->*write)(at..., data); }, address(r));
}

// The burst operations make their own connection test and write a read's
// values straight into the caller's array.
template <auto burst>
bool BurstRead(WMIAccessor& accessor, ThreadRequest& r)
{
    return (accessor.*burst)(r.selectors, r.indexes, r.count, r.received);
}

template <auto burst>
bool BurstWrite(WMIAccessor& accessor, ThreadRequest& r)
{
    return (accessor.*burst)(r.selectors, r.indexes, r.count, r.values);
}

using Code = RequestCode;
using M = VELMWMIManager;
using A = WMIAccessor;

// In the order of the codes.
constexpr RequestRow kRequests[] = {
    {Code::ReadHwm, SingleRead<&M::read_hwm, BankAndIndex>},
    {Code::WriteHwm, SingleWrite<&M::write_hwm, BankAndIndex>},
    {Code::BurstReadHwm, BurstRead<&A::ReadHwmBurst>},
    {Code::BurstWriteHwm, BurstWrite<&A::WriteHwmBurst>},
    {Code::ReadEc, SingleRead<&M::ReadEC, IndexAlone>},
    {Code::WriteEc, SingleWrite<&M::WriteEC, IndexAlone>},
    {Code::BurstReadEc, BurstRead<&A::ReadEcBurst>},
    {Code::BurstWriteEc, BurstWrite<&A::WriteEcBurst>},
    {Code::ReadSio, SingleRead<&M::ReadSIO, BankAndIndex>},
    {Code::WriteSio, SingleWrite<&M::WriteSIO, BankAndIndex>},
    {Code::ReadIndexIo, SingleRead<&M::ReadIndexIO, PortAndIndex>},
    {Code::WriteIndexIo, SingleWrite<&M::WriteIndexIO, PortAndIndex>},
};

constexpr bool InCodeOrder()
{
    for (size_t i = 0; i < std::size(kRequests); ++i)
        if (static_cast<size_t>(kRequests[i].code) != i + 1) return false;
    return true;
}
static_assert(InCodeOrder(), "the request table is indexed by code");

// Null when the record's code is not a request.
const RequestRow* FindRequest(uint32_t code)
{
    return code >= 1 && code <= std::size(kRequests) ? &kRequests[code - 1] : nullptr;
}

}  // namespace

bool WMIAccessor::RunRequest()
{
    const RequestRow* row = FindRequest(request.requestType);
    if (!row) {
        Log(L"[VELMWMIManager] [threadDealCom] function not defined.");
        return false;
    }
    return row->run(*this, request);
}

DWORD WINAPI WMIAccessor::threadDealCom(LPVOID parameter)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto* accessor = static_cast<WMIAccessor*>(parameter);
    // An exception here (an allocation that failed) is a failed request.
    const bool ok = Guarded([&] { return accessor->RunRequest(); });
    accessor->request.outcome = CurrentStatus();
    return ok ? 0 : 1;
}

namespace {

// One threaded request at a time in the process: the record is shared, and
// only its setters below write it, under this lock.
SRWLOCK requestLock = SRWLOCK_INIT;

struct RequestGuard {
    RequestGuard() { AcquireSRWLockExclusive(&requestLock); }
    ~RequestGuard() { ReleaseSRWLockExclusive(&requestLock); }
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;
};

}  // namespace

void WMIAccessor::SetSingleRequest(uint32_t selector, uint32_t index, const uint32_t& value)
{
    request.selector = selector;
    request.index = index;
    request.value = value;
    request.count = 1;
}

void WMIAccessor::SetBurstRequest(const uint8_t* first, const uint8_t* second, uint32_t n, const uint8_t* third,
                                  uint8_t* received)
{
    request.selectors = first;
    request.indexes = second;
    request.values = third;
    request.received = received;
    request.count = n;
}

// Runs the filled record on a worker and waits for it. Without a worker
// the request did not run: false, and the record keeps the caller's values.
bool WMIAccessor::RunWorker(RequestCode code)
{
    request.requestType = static_cast<uint32_t>(code);
    request.workerThread = CreateThread(nullptr, 0, threadDealCom, this, 0, nullptr);
    if (!request.workerThread) return Fail(VELM_WMI_STATUS_THREAD_FAILED, HRESULT_FROM_WIN32(GetLastError()));
    DWORD exitCode = 0;
    WaitForSingleObject(request.workerThread, INFINITE);
    GetExitCodeThread(request.workerThread, &exitCode);
    CloseHandle(request.workerThread);
    SetStatus(request.outcome);
    return exitCode == 0;
}

bool WMIAccessor::ThreadedSingle(RequestCode code, uint32_t selector, uint8_t index, uint8_t value, uint8_t* readBack)
{
    SetSingleRequest(selector, index, value);
    const bool ok = RunWorker(code);
    if (readBack) *readBack = static_cast<uint8_t>(request.value);
    return ok;
}

// A request too long for one call fails as on the plain path, before the
// worker or anything else exists.
bool WMIAccessor::ThreadedBurst(RequestCode code, const uint8_t* first, const uint8_t* second, uint32_t count,
                                const uint8_t* data, uint8_t* readBack)
{
    if (!VELMWMIManager::BurstFits(count, readBack ? 2 : 3)) return Fail(VELM_WMI_STATUS_COUNT_TOO_LARGE);
    SetBurstRequest(first, second, count, data, readBack);
    return RunWorker(code);
}

namespace {

bool ThreadedSingle(RequestCode code, uint32_t selector, uint8_t index, uint8_t value, uint8_t* readBack) noexcept
{
    return Guarded([&] {
        RequestGuard guard;
        return GetAccessor().ThreadedSingle(code, selector, index, value, readBack);
    });
}

bool ThreadedBurst(RequestCode code, const uint8_t* first, const uint8_t* second, uint32_t count, const uint8_t* data,
                   uint8_t* readBack) noexcept
{
    return Guarded([&] {
        RequestGuard guard;
        return GetAccessor().ThreadedBurst(code, first, second, count, data, readBack);
    });
}

}  // namespace

extern "C" {

bool __stdcall read_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(RequestCode::ReadHwm, Bank, Index, *Data, Data);
}
bool __stdcall write_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(RequestCode::WriteHwm, Bank, Index, Data, nullptr);
}
bool __stdcall burst_read_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ThreadedBurst(RequestCode::BurstReadHwm, banks, indexes, count, data, data);
}
bool __stdcall burst_write_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ThreadedBurst(RequestCode::BurstWriteHwm, banks, indexes, count, data, nullptr);
}
bool __stdcall read_ec_thread(uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(RequestCode::ReadEc, 0, Index, *Data, Data);
}
bool __stdcall write_ec_thread(uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(RequestCode::WriteEc, 0, Index, Data, nullptr);
}
bool __stdcall burst_read_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ThreadedBurst(RequestCode::BurstReadEc, banks, indexes, count, data, data);
}
bool __stdcall burst_write_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ThreadedBurst(RequestCode::BurstWriteEc, banks, indexes, count, data, nullptr);
}
bool __stdcall read_sio_thread(uint8_t LDN, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(RequestCode::ReadSio, LDN, Index, *Data, Data);
}
bool __stdcall write_sio_thread(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(RequestCode::WriteSio, LDN, Index, Data, nullptr);
}
bool __stdcall read_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(RequestCode::ReadIndexIo, wIndexPort, Index, *Data, Data);
}
bool __stdcall write_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(RequestCode::WriteIndexIo, wIndexPort, Index, Data, nullptr);
}

}  // extern "C"
