// VELMWMIManager: the process's one connection to the firmware class, and
// the one runner of every row of the operation list over it.
#pragma once

#include "operations/hex_codec.h"
#include "operations/operation_list.h"
#include "wmi/connection.h"
#include "wmi/last_status.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>

// A burst's arguments whose request fits one call: the length is checked
// once, where the burst is made, before anything is allocated.
template <class Data>
class CheckedBurst {
public:
    static std::optional<CheckedBurst> Of(const uint8_t* selectors, const uint8_t* indexes, uint32_t count, Data* data)
    {
        if (!Fits(count, kColumns)) {
            Fail(VELM_WMI_STATUS_COUNT_TOO_LARGE);
            return std::nullopt;
        }
        return CheckedBurst(selectors, indexes, count, data);
    }

    const uint8_t* selectors;  // bank or logical device of each element
    const uint8_t* indexes;
    uint32_t count;
    Data* data;  // the values: a read's destination, a write's source

private:
    // A read's element is its selector and index; a write's adds its value.
    static constexpr size_t kColumns = std::is_const_v<Data> ? 3 : 2;
    static bool Fits(uint32_t count, size_t columns) { return FitsBstr(RequestChars(count, columns)); }
    CheckedBurst(const uint8_t* s, const uint8_t* i, uint32_t n, Data* d) : selectors(s), indexes(i), count(n), data(d)
    {
    }
};

// Where a read's value goes, and how wide it is stored there.
struct OutputSlot {
    void* at;
    void (*store)(void* at, uint64_t value);
};
template <class Out>
void StoreAs(void* at, uint64_t value)
{
    *static_cast<Out*>(at) = static_cast<Out>(value);
}
// One single-register call as the call sequence takes it.
struct SingleCall {
    const wchar_t* method;
    std::span<const wchar_t* const> inNames;
    std::span<const uint8_t> inBytes;
    std::span<const uint32_t> inValues;
    std::span<const wchar_t* const> outNames;
    std::span<const OutputSlot> outputs;
    const wchar_t* successLine;
    const wchar_t* failureLine;
};

class VELMWMIManager {
public:
    // Connection steps, run once per process by the accessor.
    bool CheckSupport();
    bool OpenWMI();

    // A single-register operation: the row's inputs, of its widths, and an
    // output of each of its types. True when the firmware method ran and
    // every value of a read came back.
    template <class... In, class... Out, class... Given>
    bool RunSingle(const SingleOperation<Inputs<In...>, Outputs<Out...>>& row, std::tuple<Given...> inputs,
                   Out*... outputs) const
    {
        static_assert(std::is_same_v<std::tuple<Given...>, std::tuple<In...>>,
                      "an export passes its row's inputs, as many and as wide as the row has them");
        const std::array<uint32_t, sizeof...(In)> values =
            std::apply([](auto... value) { return std::array<uint32_t, sizeof...(In)>{uint32_t{value}...}; }, inputs);
        static constexpr std::array<uint8_t, sizeof...(In)> kInBytes{sizeof(In)...};
        const std::array<OutputSlot, sizeof...(Out)> slots{OutputSlot{outputs, &StoreAs<Out>}...};
        return CallSingle({row.method, row.in, kInBytes, values, row.out, slots, row.successLine, row.failureLine});
    }

    // A burst, one firmware call: element i is byte i of each array. A read
    // fills data only when every value came back.
    template <class Data>
    bool RunBurst(const BurstOperation<Data>& row, const CheckedBurst<Data>& burst) const
    {
        if constexpr (std::is_const_v<Data>)
            return CallBurst(row, {burst.selectors, burst.indexes, burst.data}, burst.count, nullptr);
        else
            return CallBurst(row, {burst.selectors, burst.indexes}, burst.count, burst.data);
    }

private:
    bool CallSingle(const SingleCall& call) const;

    // Defined for both kinds of burst beside the call sequence.
    template <class Data>
    bool CallBurst(const BurstOperation<Data>& row, std::initializer_list<const uint8_t*> columns, uint32_t count,
                   uint8_t* received) const;

    WMIConnection connection;
};
