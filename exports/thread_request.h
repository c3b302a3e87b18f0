// A threaded request: a closure on the caller's stack (the row and the
// caller's own arguments), run on a worker thread of its own in the
// multithreaded apartment while the caller waits.
#pragma once

#include "wmi/last_status.h"

#include <windows.h>

class ThreadRequest {
public:
    // body: bool() noexcept; it must outlive Run, which it does on the
    // caller's stack because the caller waits.
    template <class Body>
    explicit ThreadRequest(Body& body) noexcept
        : body_(&body), run_([](void* closure) noexcept { return (*static_cast<Body*>(closure))(); })
    {
    }

    // One request at a time in the process, as the header documents: the
    // body's result, false when no worker could be started; the calling
    // thread's status becomes the worker's.
    bool Run() noexcept;

private:
    static DWORD WINAPI threadDealCom(LPVOID request);

    void* body_;
    bool (*run_)(void* closure) noexcept;
    LastStatus outcome_{};  // the worker's status, handed to the caller
};
