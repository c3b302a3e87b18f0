// The record of a threaded request: filled by the calling thread, read by
// its worker.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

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
    std::vector<uint32_t> selectors;  // bank, logical device, index port or 0
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> values;     // data in; values read out
    uint32_t count;
};
