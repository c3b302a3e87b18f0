// The manager's connection steps: the connection's, with the burst read of
// the hardware monitor as the method whose presence proves the class usable.
#include "operations/manager.h"

#include "operations/burst_rows.h"

bool VELMWMIManager::CheckSupport()
{
    return connection.CheckSupport();
}

bool VELMWMIManager::OpenWMI()
{
    return connection.OpenWMI(kBurstReadHwm.method);
}
