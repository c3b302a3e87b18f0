// Rows of the firmware method tables: what distinguishes one operation from
// another, for the one call sequence of each kind.
#pragma once

#include <cstddef>
#include <cstdint>

// How an argument becomes an in-parameter: the bits kept and the CIM type.
enum class ParamClass : uint8_t { u8, u16, u32 };

struct InParam {
    const wchar_t* name;
    ParamClass kind;
};

struct OutParam {
    const wchar_t* name;
    uint8_t bytes;  // width of the caller's output
};

inline constexpr size_t kMaxInParams = 6;
inline constexpr size_t kMaxOutParams = 4;

struct SingleOperation {
    const wchar_t* method;
    InParam in[kMaxInParams];     // in Put order; ends at the first null name
    OutParam out[kMaxOutParams];  // in Get order; none for a write
    const wchar_t* successLine;
    const wchar_t* failureLine;
};

struct BurstOperation {
    const wchar_t* method;
    const wchar_t* inParam;
    const wchar_t* successLine;
    const wchar_t* failureLine;
    const wchar_t* paramsLine;   // prefix of the request-text line, or null
    const wchar_t* resultsLine;  // prefix of the result-text line, or null
};
