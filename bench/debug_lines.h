// The library's debug lines, taken in the process instead of going to the system.
#pragma once

#include <windows.h>

// Takes every debug line in the process, as a host that collects them does,
// so that OutputDebugStringW costs no more than raising its exception.
class LinesTakenInProcess {
public:
    LinesTakenInProcess() : handler_(AddVectoredExceptionHandler(1, Take)) {}
    LinesTakenInProcess(const LinesTakenInProcess&) = delete;
    LinesTakenInProcess& operator=(const LinesTakenInProcess&) = delete;
    ~LinesTakenInProcess() { RemoveVectoredExceptionHandler(handler_); }

private:
    static LONG WINAPI Take(EXCEPTION_POINTERS* pointers)
    {
        const DWORD code = pointers->ExceptionRecord->ExceptionCode;
        return code == DBG_PRINTEXCEPTION_C || code == DBG_PRINTEXCEPTION_WIDE_C ? EXCEPTION_CONTINUE_EXECUTION
                                                                                 : EXCEPTION_CONTINUE_SEARCH;
    }
    void* handler_;
};
