// Calls a function through raw 32-bit stack slots and measures how many
// bytes the callee removed: the stdcall contract of an export.
#pragma once

#include <cstdint>

struct ProbeResult {
    uint32_t eax;           // the result register (a bool in its low byte)
    uint32_t bytesRemoved;  // what the callee popped off the stack
};

ProbeResult CallWithSlots(const void* function, const uint32_t* slots, uint32_t count);
