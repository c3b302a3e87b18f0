// Calls a function through raw 32-bit stack slots and measures how many
// bytes the callee removed: the stdcall contract of an export. x86 only: x64
// has one calling convention, in which the caller cleans up.
#pragma once

#include <cstdint>

#if defined(_M_IX86) || defined(__i386__)
#define VELM_STACK_PROBE 1

struct ProbeResult {
    uint32_t eax;           // the result register (a bool in its low byte)
    uint32_t bytesRemoved;  // what the callee popped off the stack
};

ProbeResult CallWithSlots(const void* function, const uint32_t* slots, uint32_t count);
#else
#define VELM_STACK_PROBE 0
#endif
