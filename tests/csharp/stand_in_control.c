/* The recording behind the generated stand-in: every call of an export,
 * kept in order until the next standin_reset. */
#define _GNU_SOURCE
#include "stand_in_control.h"

#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Records calls for later inspection: an export takes a slot from standin_begin and appends its
   arguments through the other recording functions, and the test reads the slots back by call
   index. The lock covers taking a slot and copying the status, while filling and reading run
   outside it, so calls must have finished before their record is read or reset. */
#define MAX_CALLS 4096

bool standin_succeeds = true;
static struct standin_call calls[MAX_CALLS];
static unsigned call_count;
static struct standin_call overflow; /* takes what exceeds the record, which the test then refuses */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* The status each export leaves for its calling thread when it fails, as
 * the library keeps one per thread; velm_wmi_last_status reads it back. */
struct standin_status {
    int32_t status, hresult;
    uint16_t line[STANDIN_MAX_LINE];
};
static struct standin_status failing_status;
static _Thread_local struct standin_status thread_status;

void standin_set_status(int32_t status, int32_t hresult, const uint16_t* line)
{
    pthread_mutex_lock(&lock);
    failing_status.status = status;
    failing_status.hresult = hresult;
    size_t n = 0;
    /* Stops at 259 units so that the terminator fits; a null line leaves an empty string. */
    for (; line && line[n] && n + 1 < STANDIN_MAX_LINE; ++n) failing_status.line[n] = line[n];
    failing_status.line[n] = 0;
    pthread_mutex_unlock(&lock);
}

/* Reading leaves the status in place, and either pointer may be null; a capacity of 4 cuts
   "abcdef" to "abc" and its terminator. */
STANDIN_EXPORT int32_t velm_wmi_last_status(int32_t* hresult, uint16_t* line, uint32_t capacity)
{
    if (hresult) *hresult = thread_status.hresult;
    if (line && capacity > 0) {
        uint32_t n = 0;
        for (; thread_status.line[n] && n + 1 < capacity; ++n) line[n] = thread_status.line[n];
        line[n] = 0;
    }
    return thread_status.status;
}

struct standin_call* standin_begin(const char* name)
{
    static const struct standin_status ok;
    pthread_mutex_lock(&lock);
    /* The thread keeps this copy until its next recorded call, even if standin_set_status changes
       the failing status meanwhile. */
    thread_status = standin_succeeds ? ok : failing_status;
    pthread_mutex_unlock(&lock);
    pthread_mutex_lock(&lock);
    struct standin_call* call = call_count < MAX_CALLS ? &calls[call_count] : &overflow;
    /* Counts on past the record: the 4097th call goes to the overflow slot, yet standin_calls
       reports 4097. */
    ++call_count;
    pthread_mutex_unlock(&lock);
    /* standin_reset leaves old contents in the slots, so a reused one is cleared here. */
    memset(call, 0, sizeof *call);
    call->name = name;
    call->thread = standin_current_thread();
    return call;
}

void standin_scalar(struct standin_call* call, uint32_t value)
{
    if (call->scalars < STANDIN_MAX_VALUES) call->scalar[call->scalars++] = value;
}

void standin_pointee(struct standin_call* call, uint32_t value, bool present)
{
    /* A null pointer still takes a position, which keeps later values in argument order. */
    if (!present) call->null_pointer = true;
    if (call->pointees < STANDIN_MAX_VALUES) call->pointee[call->pointees++] = value;
}

void standin_array(struct standin_call* call, const uint8_t* array, uint32_t count)
{
    if (!array) {
        /* A null array takes no slot, so arrays after it move down one index. */
        call->null_pointer = true;
        return;
    }
    if (call->arrays == STANDIN_MAX_ARRAYS) return;
    memcpy(call->array[call->arrays++], array, count < STANDIN_MAX_ELEMENTS ? count : STANDIN_MAX_ELEMENTS);
}

uint32_t standin_output(unsigned k)
{
    /* Unsigned arithmetic wraps; k = 1 gives 0xC4A6F10E. */
    return 0xC3A5F00Du + 0x01010101u * k;
}

uint8_t standin_burst_output(uint8_t first, uint8_t index)
{
    /* Reduced modulo 256: first 100 and index 0 give 317, returned as 61. */
    return (uint8_t)(first * 3 + index + 0x11);
}

void standin_reset(bool succeed)
{
    pthread_mutex_lock(&lock);
    call_count = 0;
    standin_succeeds = succeed;
    pthread_mutex_unlock(&lock);
}

unsigned standin_calls(void)
{
    return call_count;
}

static const struct standin_call* recorded(unsigned call)
{
    static const struct standin_call none = {.name = ""};
    /* An index out of range yields the empty record, so the accessors return zeros or an empty
       name, not a stale slot. */
    return call < call_count && call < MAX_CALLS ? &calls[call] : &none;
}

const char* standin_name(unsigned call)
{
    return recorded(call)->name;
}

unsigned standin_scalars(unsigned call)
{
    return recorded(call)->scalars;
}

uint32_t standin_scalar_value(unsigned call, unsigned i)
{
    return i < STANDIN_MAX_VALUES ? recorded(call)->scalar[i] : 0;
}

unsigned standin_pointees(unsigned call)
{
    return recorded(call)->pointees;
}

uint32_t standin_pointee_value(unsigned call, unsigned i)
{
    return i < STANDIN_MAX_VALUES ? recorded(call)->pointee[i] : 0;
}

unsigned standin_arrays(unsigned call)
{
    return recorded(call)->arrays;
}

uint8_t standin_array_element(unsigned call, unsigned array, unsigned i)
{
    return array < STANDIN_MAX_ARRAYS && i < STANDIN_MAX_ELEMENTS ? recorded(call)->array[array][i] : 0;
}

uint32_t standin_count(unsigned call)
{
    return recorded(call)->count;
}

bool standin_null_pointer(unsigned call)
{
    return recorded(call)->null_pointer;
}

long standin_thread(unsigned call)
{
    return recorded(call)->thread;
}

long standin_current_thread(void)
{
    return (long)syscall(SYS_gettid);
}
