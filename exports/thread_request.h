// The record of a threaded request: filled by the calling thread, read by
// its worker.
#pragma once

#include "wmi/last_status.h"

#include <windows.h>

#include <cstdint>

// What a threaded export asks its worker to run; the values are the codes
// the record carries.
enum class RequestCode : uint32_t {
    ReadHwm = 1,
    WriteHwm,
    BurstReadHwm,
    BurstWriteHwm,
    ReadEc,
    WriteEc,
    BurstReadEc,
    BurstWriteEc,
    ReadSio,
    WriteSio,
    ReadIndexIo,
    WriteIndexIo,
};

struct ThreadRequest {
    uint32_t requestType;
    HANDLE workerThread;
    // A single request: bank, logical device, index port or 0; the index;
    // the data in and the value read out.
    uint32_t selector;
    uint32_t index;
    uint32_t value;
    // A burst: the caller's own arrays, which stay valid while it waits for
    // the worker, so nothing is copied; received is null for a write.
    const uint8_t* selectors;
    const uint8_t* indexes;
    const uint8_t* values;
    uint8_t* received;
    uint32_t count;
    // The worker's status, handed to the calling thread.
    LastStatus outcome;
};
