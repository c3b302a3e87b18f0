/* The recording behind the generated stand-in for VELM_WMI.dll (stand_in.c,
 * from make_stand_in.py) and the functions through which the C# test reads
 * it back.  Linux only; the stand-in shares nothing with the real library. */
#ifndef STAND_IN_CONTROL_H
#define STAND_IN_CONTROL_H

#include <stdbool.h>
#include <stdint.h>

#define STANDIN_EXPORT __attribute__((visibility("default")))
#define STANDIN_MAX_VALUES 8
#define STANDIN_MAX_ARRAYS 3
#define STANDIN_MAX_ELEMENTS 64

struct standin_call {
    const char* name;
    long thread;
    unsigned scalars, pointees, arrays;
    uint32_t scalar[STANDIN_MAX_VALUES];  /* the by-value arguments but a burst's count */
    uint32_t pointee[STANDIN_MAX_VALUES]; /* what each single-value pointer held on entry */
    uint8_t array[STANDIN_MAX_ARRAYS][STANDIN_MAX_ELEMENTS];
    uint32_t count;
    bool null_pointer;
};

/* Whether the exports succeed (and write outputs) or fail (and write nothing). */
extern bool standin_succeeds;

/* Used by the generated exports. */
struct standin_call* standin_begin(const char* name);
void standin_scalar(struct standin_call* call, uint32_t value);
void standin_pointee(struct standin_call* call, uint32_t value, bool present);
void standin_array(struct standin_call* call, const uint8_t* array, uint32_t count);

/* The known outputs: output k of a call, and element i of a burst read. */
STANDIN_EXPORT uint32_t standin_output(unsigned k);
STANDIN_EXPORT uint8_t standin_burst_output(uint8_t first, uint8_t index);

/* The status a failing export leaves for its thread (line: UTF-16, up to
 * STANDIN_MAX_LINE - 1 characters), read back through the stand-in's
 * velm_wmi_last_status; a succeeding export leaves OK. */
#define STANDIN_MAX_LINE 260
STANDIN_EXPORT void standin_set_status(int32_t status, int32_t hresult, const uint16_t* line);
STANDIN_EXPORT int32_t velm_wmi_last_status(int32_t* hresult, uint16_t* line, uint32_t capacity);

/* Read by the test. */
STANDIN_EXPORT void standin_reset(bool succeed);
STANDIN_EXPORT unsigned standin_calls(void);
STANDIN_EXPORT const char* standin_name(unsigned call);
STANDIN_EXPORT unsigned standin_scalars(unsigned call);
STANDIN_EXPORT uint32_t standin_scalar_value(unsigned call, unsigned i);
STANDIN_EXPORT unsigned standin_pointees(unsigned call);
STANDIN_EXPORT uint32_t standin_pointee_value(unsigned call, unsigned i);
STANDIN_EXPORT unsigned standin_arrays(unsigned call);
STANDIN_EXPORT uint8_t standin_array_element(unsigned call, unsigned array, unsigned i);
STANDIN_EXPORT uint32_t standin_count(unsigned call);
STANDIN_EXPORT bool standin_null_pointer(unsigned call);
STANDIN_EXPORT long standin_thread(unsigned call);
/* The calling thread, as standin_thread records it. */
STANDIN_EXPORT long standin_current_thread(void);

#endif /* STAND_IN_CONTROL_H */
