/*
 * Calls a function with its arguments given as raw stack slots, and reports its result and how far
 * it moved the stack pointer. The assembly routine exists in GNU and in Microsoft syntax, and the
 * two must stay in step: ebx keeps the stack pointer from just before the call, edi the one to go
 * back to.
 */
#include "support/stack_probe.h"

#if VELM_STACK_PROBE

extern "C" uint32_t __cdecl velm_call_with_slots(const void* function, const uint32_t* slots, uint32_t count,
                                                 uint32_t* bytesRemoved);

// Pushes the slots right to left, calls, and compares the stack pointer
// after the return with what it was at the call.
#if defined(__GNUC__)
asm(R"(
    .text
    .globl _velm_call_with_slots
_velm_call_with_slots:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl  %esp, %edi
    movl  12(%ebp), %esi
    movl  16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz    2f
    decl  %ecx
    pushl (%esi,%ecx,4)
    jmp   1b
2:  movl  %esp, %ebx
    call  *8(%ebp)
    movl  %esp, %ecx
    subl  %ebx, %ecx
    movl  20(%ebp), %edx
    movl  %ecx, (%edx)
    movl  %edi, %esp
    popl  %ebx
    popl  %edi
    popl  %esi
    popl  %ebp
    ret
)");
#elif defined(_MSC_VER)
// Naked, so no generated prologue shifts the offsets from ebp. A stdcall callee given three slots
// yields 12, a cdecl one 0; taking esp back from edi makes the return work in both cases.
extern "C" __declspec(naked) uint32_t __cdecl velm_call_with_slots(const void*, const uint32_t*, uint32_t, uint32_t*)
{
    __asm {
        push ebp
        mov  ebp, esp
        push esi
        push edi
        push ebx
        mov  edi, esp
        mov  esi, [ebp + 12]
        mov  ecx, [ebp + 16]
    next_slot:
        test ecx, ecx
        jz   make_call
        dec  ecx
        push dword ptr [esi + ecx * 4]
        jmp  next_slot
    make_call:
        mov  ebx, esp
        call dword ptr [ebp + 8]
        mov  ecx, esp
        sub  ecx, ebx
        mov  edx, [ebp + 20]
        mov  [edx], ecx
        mov  esp, edi
        pop  ebx
        pop  edi
        pop  esi
        pop  ebp
        ret
    }
}
#endif

ProbeResult CallWithSlots(const void* function, const uint32_t* slots, uint32_t count)
{
    ProbeResult result{};
    result.eax = velm_call_with_slots(function, slots, count, &result.bytesRemoved);
    return result;
}

#endif  // VELM_STACK_PROBE
