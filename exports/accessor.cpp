/*
 * Tries the connection from the constructor and keeps its outcome; a failed one is not retried,
 * its saved status is set again on each later request.
 */
#include "exports/accessor.h"

WMIAccessor::WMIAccessor() : manager(nullptr), supported(false), connectionStatus{}
{
    EnsureConnected();
}

bool WMIAccessor::Connect()
{
    manager = new VELMWMIManager();  // zero-filled: every field null
    supported = manager->CheckSupport() && manager->OpenWMI();
    if (!supported) connectionStatus = CurrentStatus();
    return supported;
}

bool WMIAccessor::ReportConnectionFailure() const
{
    SetStatus(connectionStatus);
    return false;
}
