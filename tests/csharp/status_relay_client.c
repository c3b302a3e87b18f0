/* libVELM_WMI.so for Mono: the exports the C# status run reaches, each
 * forwarded as one line to status_relay_host.exe, the real library's Wine process,
 * and answered by it.  The process is started at the first call from the
 * command line in VELM_RELAY and ends with this one.  Linux only. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))
#define MAX_ELEMENTS 64

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static FILE* to_relay;
static FILE* from_relay;

static void Start(void)
{
    int in[2], out[2];
    const char* command = getenv("VELM_RELAY");
    if (!command || pipe(in) != 0 || pipe(out) != 0) abort();
    if (fork() == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl("/bin/sh", "sh", "-c", command, (char*)NULL);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_relay = fdopen(in[1], "w");
    from_relay = fdopen(out[0], "r");
    setvbuf(to_relay, NULL, _IOLBF, 0);
}

/* One request line and its answer, under the lock: the library process
 * serves one request at a time on its one thread. */
static void Ask(const char* request, char* answer, size_t capacity)
{
    pthread_mutex_lock(&lock);
    if (!to_relay) Start();
    fprintf(to_relay, "%s\n", request);
    fflush(to_relay);
    if (!fgets(answer, (int)capacity, from_relay)) answer[0] = 0;
    answer[strcspn(answer, "\r\n")] = 0;
    pthread_mutex_unlock(&lock);
}

static bool Answered(const char* request, char* answer, size_t capacity)
{
    Ask(request, answer, capacity);
    return answer[0] == '1';
}

static void Hex(const uint8_t* bytes, uint32_t count, char* out)
{
    for (uint32_t i = 0; i < count && i < MAX_ELEMENTS; ++i) sprintf(out + 2 * i, "%02x", bytes[i]);
    if (count == 0) strcpy(out, "-");
}

static void Unhex(const char* hex, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count && i < MAX_ELEMENTS && hex[2 * i] && hex[2 * i + 1]; ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
        out[i] = (uint8_t)strtoul(pair, NULL, 16);
    }
}

EXPORT void relay_command(const char* request, char* answer, int capacity)
{
    Ask(request, answer, (size_t)capacity);
}

EXPORT bool IsSupportVELMWMI(void)
{
    char answer[64];
    return Answered("call IsSupportVELMWMI", answer, sizeof answer);
}

static bool ReadEc(const char* name, uint8_t Index, uint8_t* Data)
{
    char request[64], answer[64];
    snprintf(request, sizeof request, "call %s %u %u", name, Index, *Data);
    const bool ok = Answered(request, answer, sizeof answer);
    const char* value = strchr(answer, ' ');
    if (value) *Data = (uint8_t)strtoul(value + 1, NULL, 10);
    return ok;
}

EXPORT bool read_ec(uint8_t Index, uint8_t* Data)
{
    return ReadEc("read_ec", Index, Data);
}

EXPORT bool read_ec_thread(uint8_t Index, uint8_t* Data)
{
    return ReadEc("read_ec_thread", Index, Data);
}

static bool WriteHwm(const char* name, uint8_t Bank, uint8_t Index, uint8_t Data)
{
    char request[64], answer[64];
    snprintf(request, sizeof request, "call %s %u %u %u", name, Bank, Index, Data);
    return Answered(request, answer, sizeof answer);
}

EXPORT bool write_hwm(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return WriteHwm("write_hwm", Bank, Index, Data);
}

EXPORT bool write_hwm_thread(uint8_t Bank, uint8_t Index, uint8_t Data)
{
    return WriteHwm("write_hwm_thread", Bank, Index, Data);
}

static bool Burst(const char* name, const uint8_t* first, const uint8_t* second, uint32_t count, uint8_t* data,
                  bool read)
{
    /* Only the first MAX_ELEMENTS bytes travel: a longer burst here is one
     * the library must refuse for its count before it reads an array. */
    const uint32_t sent = count < MAX_ELEMENTS ? count : 1;
    char a[2 * MAX_ELEMENTS + 2], b[2 * MAX_ELEMENTS + 2], d[2 * MAX_ELEMENTS + 2];
    char request[8 * MAX_ELEMENTS], answer[4 * MAX_ELEMENTS];
    Hex(first, sent, a);
    Hex(second, sent, b);
    Hex(data, sent, d);
    snprintf(request, sizeof request, "call %s %s %s %u %s", name, a, b, count, d);
    const bool ok = Answered(request, answer, sizeof answer);
    const char* values = strchr(answer, ' ');
    if (read && values) Unhex(values + 1, data, sent);
    return ok;
}

EXPORT bool burst_read_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return Burst("burst_read_hwm", banks, indexes, count, data, true);
}

EXPORT bool burst_read_ec_thread(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return Burst("burst_read_ec_thread", banks, indexes, count, data, true);
}

EXPORT bool burst_write_sio(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return Burst("burst_write_sio", ldns, indexes, count, (uint8_t*)data, false);
}

/* The library's status of its one calling thread, its line as UTF-16 for
 * the binding's StringBuilder (the lines are ASCII). */
EXPORT int32_t velm_wmi_last_status(int32_t* hresult, uint16_t* line, uint32_t capacity)
{
    char answer[512];
    Ask("status", answer, sizeof answer);
    char* rest = answer;
    const int32_t status = (int32_t)strtol(rest, &rest, 10);
    const int32_t hr = (int32_t)strtol(rest, &rest, 10);
    if (*rest == ' ') ++rest;
    if (hresult) *hresult = hr;
    if (line && capacity > 0) {
        uint32_t n = 0;
        for (; rest[n] && n + 1 < capacity; ++n) line[n] = (uint8_t)rest[n];
        line[n] = 0;
    }
    return status;
}
