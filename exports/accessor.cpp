#include "exports/accessor.h"

WMIAccessor::WMIAccessor() : request{}, manager(nullptr), supported(false) { EnsureConnected(); }

bool WMIAccessor::EnsureConnected()
{
    if (manager) return supported;
    manager = new VELMWMIManager();  // zero-filled: every field null
    supported = manager->CheckSupport() && manager->OpenWMI();
    return supported;
}

WMIAccessor& GetAccessor()
{
    // Never destroyed: the COM objects it holds live as long as the process.
    // A construction that raises leaves the static unset, so the next call
    // tries again.
    static WMIAccessor* const accessor = new WMIAccessor();
    return *accessor;
}

void WMIAccessor::SetSingleRequest(uint32_t selector, uint32_t index, const uint32_t& value)
{
    request.selectors.assign(1, selector);
    request.indexes.assign(1, index);
    request.values.assign(1, value);
    request.count = 1;
}

void WMIAccessor::SetBurstRequest(const uint8_t* first, const uint8_t* second, uint32_t n, const uint8_t* third)
{
    request.selectors.assign(first, first + n);
    request.indexes.assign(second, second + n);
    request.values.assign(third, third + n);
    request.count = n;
}
