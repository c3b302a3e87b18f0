// The threaded exports: each runs its plain twin's body on a worker thread
// of its own in the multithreaded apartment, whatever the caller's apartment.
#include "exports/export_calls.h"
#include "exports/thread_request.h"
#include "velm_wmi.h"

#include <objbase.h>

#include <tuple>

namespace {

// The documented one-at-a-time rule of the threaded exports.
SRWLOCK requestLock = SRWLOCK_INIT;

class RequestLock {
public:
    RequestLock() { AcquireSRWLockExclusive(&requestLock); }
    ~RequestLock() { ReleaseSRWLockExclusive(&requestLock); }
    RequestLock(const RequestLock&) = delete;
    RequestLock& operator=(const RequestLock&) = delete;
};

// The first call of the process connects on the caller's thread, before a
// worker exists; after a failed connection its reason is this call's, and
// no worker starts.
bool Connected() noexcept
{
    return Guarded([] { return GetAccessor().EnsureConnected(); });
}

template <class Body>
bool OnWorker(Body body) noexcept
{
    ThreadRequest request(body);
    return request.Run();
}

template <class... In, class... Out, class... Given>
bool ThreadedSingle(const SingleOperation<Inputs<In...>, Outputs<Out...>>& row, std::tuple<Given...> inputs,
                    Out*... outputs) noexcept
{
    return Connected() && OnWorker([&]() noexcept { return SingleExport(row, inputs, outputs...); });
}

// As the plain burst: the gate, then the length; one too long for one call
// fails before the worker exists.
template <class Data>
bool ThreadedBurst(const BurstOperation<Data>& row, const uint8_t* selectors, const uint8_t* indexes, uint32_t count,
                   Data* data) noexcept
{
    if (!Connected()) return false;
    const auto burst = CheckedBurst<Data>::Of(selectors, indexes, count, data);
    return burst && OnWorker([&]() noexcept { return Guarded([&] { return CheckedBurstExport(row, *burst); }); });
}

}  // namespace

bool ThreadRequest::Run() noexcept
{
    RequestLock lock;
    const HANDLE worker = CreateThread(nullptr, 0, threadDealCom, this, 0, nullptr);
    if (!worker) return Fail(VELM_WMI_STATUS_THREAD_FAILED, HRESULT_FROM_WIN32(GetLastError()));
    DWORD exitCode = 1;
    WaitForSingleObject(worker, INFINITE);
    GetExitCodeThread(worker, &exitCode);
    CloseHandle(worker);
    SetStatus(outcome_);
    return exitCode == 0;
}

DWORD WINAPI ThreadRequest::threadDealCom(LPVOID parameter)
{
    // Outside the multithreaded apartment the connection's objects may not
    // be used here: the request fails. A successful entry is left again.
    ThreadRequest& request = *static_cast<ThreadRequest*>(parameter);
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(entered)) {
        request.outcome_ = {VELM_WMI_STATUS_COM_SETUP, entered, nullptr};
        return 1;
    }
    const bool ok = request.run_(request.body_);
    request.outcome_ = CurrentStatus();
    CoUninitialize();
    return ok ? 0 : 1;
}

extern "C" {

bool __stdcall read_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(kReadHwm, std::tuple{Bank, Index}, Data);
}
bool __stdcall write_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(kWriteHwm, std::tuple{Bank, Index, Data});
}
bool __stdcall burst_read_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ThreadedBurst(kBurstReadHwm, banks, indexes, count, data);
}
bool __stdcall burst_write_hwm_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ThreadedBurst(kBurstWriteHwm, banks, indexes, count, data);
}
bool __stdcall read_ec_thread(uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(kReadEc, std::tuple{Index}, Data);
}
bool __stdcall write_ec_thread(uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(kWriteEc, std::tuple{Index, Data});
}
bool __stdcall burst_read_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ThreadedBurst(kBurstReadEc, banks, indexes, count, data);
}
bool __stdcall burst_write_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ThreadedBurst(kBurstWriteEc, banks, indexes, count, data);
}
bool __stdcall read_sio_thread(uint8_t LDN, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(kReadSio, std::tuple{LDN, Index}, Data);
}
bool __stdcall write_sio_thread(uint8_t LDN, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(kWriteSio, std::tuple{LDN, Index, Data});
}
bool __stdcall read_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t* Data)
{
    return ThreadedSingle(kReadIndexIo, std::tuple{wIndexPort, Index}, Data);
}
bool __stdcall write_index_io_thread(uint16_t wIndexPort, uint8_t Index, uint8_t Data)
{
    return ThreadedSingle(kWriteIndexIo, std::tuple{wIndexPort, Index, Data});
}

}  // extern "C"
