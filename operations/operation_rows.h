// The kinds of row of the operation list: what tells one export's firmware
// call from another's. Plain C++ without Windows, so that tests and tools
// can read the list as data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The widths of a single-register operation's in-parameters (uint8_t,
// uint16_t, uint32_t: the bits kept and the CIM type) and its outputs' types.
template <class... T>
struct Inputs {
};
template <class... T>
struct Outputs {
};

template <class In, class Out>
struct SingleOperation;

template <class... In, class... Out>
struct SingleOperation<Inputs<In...>, Outputs<Out...>> {
    const char* exportName;
    unsigned threadedOrdinal;  // the export's "_thread" twin, 0 for none
    const wchar_t* method;
    std::array<const wchar_t*, sizeof...(In)> in;    // in Put order, widths In
    std::array<const wchar_t*, sizeof...(Out)> out;  // in Get order, types Out
    const wchar_t* tag;                              // the operation's name in its lines
    const wchar_t* successLine;
    const wchar_t* failureLine;
};

// A burst: Data is uint8_t for a read (the caller's array receives the
// values), const uint8_t for a write.
template <class Data>
struct BurstOperation {
    const char* exportName;
    unsigned threadedOrdinal;
    const wchar_t* method;
    const wchar_t* inParam;
    const wchar_t* tag;
    const wchar_t* successLine;
    const wchar_t* failureLine;
    const wchar_t* paramsLine = nullptr;   // prefix of the request-text line, or none
    const wchar_t* resultsLine = nullptr;  // prefix of the result-text line, or none
};
using BurstRead = BurstOperation<uint8_t>;
using BurstWrite = BurstOperation<const uint8_t>;
// The out-parameter of every burst read.
inline constexpr const wchar_t* kBurstResultParam = L"DataArray";

// The same for every row, for the checks that read the list as data.
struct ParamView {
    const wchar_t* name;
    uint8_t bytes;  // 1, 2 or 4; 0 for a burst's text
};

inline constexpr size_t kMaxInParams = 6;
inline constexpr size_t kMaxOutParams = 4;
inline constexpr unsigned kBurstSlots = 4;

struct OperationView {
    const char* exportName;
    unsigned threadedOrdinal;
    const wchar_t* method;
    const wchar_t* tag;
    bool burst;
    bool reads;
    unsigned slots;  // 32-bit argument slots of the export
    std::array<ParamView, kMaxInParams> in{};
    size_t inCount;
    std::array<ParamView, kMaxOutParams> out{};
    size_t outCount;
};

template <class... In, class... Out>
constexpr OperationView ViewOf(const SingleOperation<Inputs<In...>, Outputs<Out...>>& row)
{
    static_assert(sizeof...(In) <= kMaxInParams && sizeof...(Out) <= kMaxOutParams);
    OperationView view{.exportName = row.exportName,
                       .threadedOrdinal = row.threadedOrdinal,
                       .method = row.method,
                       .tag = row.tag,
                       .burst = false,
                       .reads = sizeof...(Out) > 0,
                       .slots = sizeof...(In) + sizeof...(Out),
                       .inCount = sizeof...(In),
                       .outCount = sizeof...(Out)};
    constexpr uint8_t inBytes[] = {sizeof(In)..., 0};
    constexpr uint8_t outBytes[] = {sizeof(Out)..., 0};
    for (size_t i = 0; i < sizeof...(In); ++i) view.in[i] = {row.in[i], inBytes[i]};
    for (size_t i = 0; i < sizeof...(Out); ++i) view.out[i] = {row.out[i], outBytes[i]};
    return view;
}

template <class Data>
constexpr OperationView ViewOf(const BurstOperation<Data>& row)
{
    constexpr bool reads = !std::is_const_v<Data>;
    OperationView view{.exportName = row.exportName,
                       .threadedOrdinal = row.threadedOrdinal,
                       .method = row.method,
                       .tag = row.tag,
                       .burst = true,
                       .reads = reads,
                       .slots = kBurstSlots,
                       .inCount = 1,
                       .outCount = reads ? 1u : 0u};
    view.in[0] = {row.inParam, 0};
    if (reads) view.out[0] = {kBurstResultParam, 0};
    return view;
}

// The ordinal of the export that uses a method: its name ends in it.
constexpr unsigned OrdinalOfMethod(const wchar_t* method)
{
    size_t end = 0;
    while (method[end]) ++end;
    return unsigned(method[end - 2] - L'0') * 10 + unsigned(method[end - 1] - L'0');
}
