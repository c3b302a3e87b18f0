// The threaded exports: the request travels through the accessor's record to
// a worker thread of its own in the multithreaded apartment.
#include "exports/accessor.h"
#include "exports/thread_request.h"
#include "wmi/log.h"

#include "velm_wmi.h"

#include <objbase.h>

#include <iterator>
#include <tuple>
#include <vector>

namespace {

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
    uint32_t Count() const { return static_cast<uint32_t>(valueBytes.size()); }

    std::vector<uint8_t> selectorBytes, indexBytes, valueBytes;
    std::vector<uint32_t> selectors;  // whole, for the 16-bit index port
};

// One threaded request: run on the worker's copies; whether the value
// copies go back into the record for the caller.
struct RequestRow {
    RequestCode code;
    bool (*run)(WMIAccessor& accessor, WorkingCopies& copies);
    bool valuesComeBack;
};

// Where a single request's register is, as its operation takes it.
std::tuple<uint8_t, uint8_t> BankAndIndex(const WorkingCopies& c) { return {c.selectorBytes[0], c.indexBytes[0]}; }
std::tuple<uint8_t> IndexAlone(const WorkingCopies& c) { return {c.indexBytes[0]}; }
std::tuple<uint16_t, uint8_t> PortAndIndex(const WorkingCopies& c)
{
    return {static_cast<uint16_t>(c.selectors[0]), c.indexBytes[0]};
}

// A single read, once connected: a received byte that starts at 0 replaces
// the caller's whatever the read returned.
template <auto read, auto address>
bool SingleRead(WMIAccessor& accessor, WorkingCopies& c)
{
    VELMWMIManager* manager = accessor.ConnectedManager();
    if (!manager) return false;
    uint8_t received = 0;
    const bool ok = std::apply([&](auto... at) { return (manager->*read)(at..., &received); }, address(c));
    c.valueBytes[0] = received;
    return ok;
}

template <auto write, auto address>
bool SingleWrite(WMIAccessor& accessor, WorkingCopies& c)
{
    VELMWMIManager* manager = accessor.ConnectedManager();
    return manager && std::apply([&](auto... at) { return (manager->*write)(at..., c.valueBytes[0]); }, address(c));
}

// The burst operations make their own connection test.
template <auto burst>
bool Burst(WMIAccessor& accessor, WorkingCopies& c)
{
    return (accessor.*burst)(c.selectorBytes.data(), c.indexBytes.data(), c.Count(), c.valueBytes.data());
}

using Code = RequestCode;
using M = VELMWMIManager;
using A = WMIAccessor;

// In the order of the codes.
constexpr RequestRow kRequests[] = {
    {Code::ReadHwm, SingleRead<&M::read_hwm, BankAndIndex>, true},
    {Code::WriteHwm, SingleWrite<&M::write_hwm, BankAndIndex>, false},
    {Code::BurstReadHwm, Burst<&A::ReadHwmBurst>, true},
    {Code::BurstWriteHwm, Burst<&A::WriteHwmBurst>, false},
    {Code::ReadEc, SingleRead<&M::ReadEC, IndexAlone>, true},
    {Code::WriteEc, SingleWrite<&M::WriteEC, IndexAlone>, false},
    {Code::BurstReadEc, Burst<&A::ReadEcBurst>, true},
    {Code::BurstWriteEc, Burst<&A::WriteEcBurst>, false},
    {Code::ReadSio, SingleRead<&M::ReadSIO, BankAndIndex>, true},
    {Code::WriteSio, SingleWrite<&M::WriteSIO, BankAndIndex>, false},
    {Code::ReadIndexIo, SingleRead<&M::ReadIndexIO, PortAndIndex>, true},
    {Code::WriteIndexIo, SingleWrite<&M::WriteIndexIO, PortAndIndex>, false},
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
    WorkingCopies copies(request);
    const bool ok = row->run(*this, copies);
    if (row->valuesComeBack) request.values.assign(copies.valueBytes.begin(), copies.valueBytes.end());
    return ok;
}

DWORD WINAPI WMIAccessor::threadDealCom(LPVOID parameter)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // An exception here (an allocation that failed) is a failed request.
    return Guarded([&] { return static_cast<WMIAccessor*>(parameter)->RunRequest(); }) ? 0 : 1;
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
    request.selectors.assign(1, selector);
    request.indexes.assign(1, index);
    request.values.assign(1, value);
    request.count = 1;
}

void WMIAccessor::SetBurstRequest(const uint8_t* first, const uint8_t* second, uint32_t n, const uint8_t* third)
{
    request.selectors.assign(first, first + n);
    request.indexes.assign(second, second + n);
    request.values.assign(third, third + n);
    request.count = n;
}

// Runs the filled record on a worker and waits for it. Without a worker
// the request did not run: false, and the record keeps the caller's values.
bool WMIAccessor::RunWorker(RequestCode code)
{
    request.requestType = static_cast<uint32_t>(code);
    request.workerThread = CreateThread(nullptr, 0, threadDealCom, this, 0, nullptr);
    if (!request.workerThread) return false;
    DWORD exitCode = 0;
    WaitForSingleObject(request.workerThread, INFINITE);
    GetExitCodeThread(request.workerThread, &exitCode);
    CloseHandle(request.workerThread);
    return exitCode == 0;
}

bool WMIAccessor::ThreadedSingle(RequestCode code, uint32_t selector, uint8_t index, uint8_t value,
                                 uint8_t* readBack)
{
    SetSingleRequest(selector, index, value);
    const bool ok = RunWorker(code);
    if (readBack) *readBack = static_cast<uint8_t>(request.values[0]);
    return ok;
}

bool WMIAccessor::ThreadedBurst(RequestCode code, const uint8_t* first, const uint8_t* second, uint32_t count,
                                const uint8_t* data, uint8_t* readBack)
{
    SetBurstRequest(first, second, count, data);
    const bool ok = RunWorker(code);
    if (readBack) {
        for (uint32_t i = 0; i < request.count; ++i) readBack[i] = static_cast<uint8_t>(request.values[i]);
    }
    return ok;
}

namespace {

bool ThreadedSingle(RequestCode code, uint32_t selector, uint8_t index, uint8_t value, uint8_t* readBack) noexcept
{
    return Guarded([&] {
        RequestGuard guard;
        return GetAccessor().ThreadedSingle(code, selector, index, value, readBack);
    });
}

bool ThreadedBurst(RequestCode code, const uint8_t* first, const uint8_t* second, uint32_t count,
                   const uint8_t* data, uint8_t* readBack) noexcept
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
bool __stdcall burst_write_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                      const uint8_t* data)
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
bool __stdcall burst_write_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count,
                                     const uint8_t* data)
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
