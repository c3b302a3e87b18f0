// What every export that calls the firmware does around its row, on
// whichever thread runs it: the gate, the runner, the caller's outputs.
#pragma once

#include "exports/accessor.h"

#include <tuple>

// A single-register export: the gate, then the row into zeroed locals,
// which are copied out whatever it returned, so an output that was not read
// becomes 0; without a connection the outputs stay as they were.
template <class... In, class... Out, class... Given>
bool SingleExport(const SingleOperation<Inputs<In...>, Outputs<Out...>>& row, std::tuple<Given...> inputs,
                  Out*... outputs) noexcept
{
    return Guarded([&] {
        const VELMWMIManager* manager = GetAccessor().ConnectedManager();
        if (!manager) return false;
        std::tuple<Out...> locals{};
        const bool ok = std::apply([&](Out&... local) { return manager->RunSingle(row, inputs, &local...); }, locals);
        std::apply([&](Out&... local) { ((*outputs = local), ...); }, locals);
        return ok;
    });
}

// A burst export once its length is known to fit: the gate, then the row.
template <class Data>
bool CheckedBurstExport(const BurstOperation<Data>& row, const CheckedBurst<Data>& burst)
{
    const VELMWMIManager* manager = GetAccessor().ConnectedManager();
    return manager && manager->RunBurst(row, burst);
}
