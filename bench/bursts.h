// The bursts the benchmark drives, the library's and the raw client's, and
// the element arrays they take.
#pragma once

#include "bench/raw_client.h"
#include "velm_wmi.h"

#include <cstdint>
#include <vector>

// Element i: bank i % 16 (valid for both devices), index i % 256, data i * 7.
struct BurstArrays {
    explicit BurstArrays(uint32_t count);
    std::vector<uint8_t> banks, indexes, data;
};

// The raw client of the burst rows, connected on first use.
inline RawClient& BurstRawClient()
{
    static RawClient client;
    static const bool connected = client.Connect();  // a failure shows as failed calls
    (void)connected;
    return client;
}

struct Burst {
    const char* name;
    unsigned requestChars;  // wide characters a request takes per element
    unsigned resultChars;   // and a result; 0 for a write
    bool (*run)(BurstArrays& arrays, uint32_t count);
};

inline const Burst kBursts[] = {
    {"burst_read_ec", 4, 2,
     [](BurstArrays& a, uint32_t n) { return burst_read_ec(a.banks.data(), a.indexes.data(), n, a.data.data()); }},
    {"burst_write_ec", 6, 0,
     [](BurstArrays& a, uint32_t n) { return burst_write_ec(a.banks.data(), a.indexes.data(), n, a.data.data()); }},
    {"burst_read_hwm", 4, 2,
     [](BurstArrays& a, uint32_t n) { return burst_read_hwm(a.banks.data(), a.indexes.data(), n, a.data.data()); }},
    {"burst_write_hwm", 6, 0,
     [](BurstArrays& a, uint32_t n) { return burst_write_hwm(a.banks.data(), a.indexes.data(), n, a.data.data()); }},
    // The raw client writes the line the library writes for the same call.
    {"raw_burst_read_ec", 4, 2,
     [](BurstArrays& a, uint32_t n) {
         const bool ok = BurstRawClient().ReadEcBurst(a.banks.data(), a.indexes.data(), n, a.data.data());
         OutputDebugStringW(L"[VELMWMIManager] [BurstReadEC] ExecMethod Successful.");
         return ok;
     }},
    {"raw_burst_write_ec", 6, 0,
     [](BurstArrays& a, uint32_t n) {
         const bool ok = BurstRawClient().WriteEcBurst(a.banks.data(), a.indexes.data(), n, a.data.data());
         OutputDebugStringW(L"[VELMWMIManager] [BurstWriteEC] ExecMethod Successful.");
         return ok;
     }},
};

inline BurstArrays::BurstArrays(uint32_t count) : banks(count), indexes(count), data(count)
{
    for (uint32_t i = 0; i < count; ++i) {
        banks[i] = uint8_t(i % 16);
        indexes[i] = uint8_t(i);
        data[i] = uint8_t(i * 7);
    }
}

// Bursts of a million elements: the largest count, and the memory probe's.
inline constexpr uint32_t kMillionElements = 1u << 20;
