#include "exports/accessor.h"

WMIAccessor::WMIAccessor() : manager(nullptr), supported(false)
{
    EnsureConnected();
}

bool WMIAccessor::Connect()
{
    manager = new VELMWMIManager();  // zero-filled: every field null
    supported = manager->CheckSupport() && manager->OpenWMI();
    return supported;
}
