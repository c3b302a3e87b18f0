// The manager's connection steps: the connection's, with the burst read of
// the hardware monitor as the method whose presence proves the class usable.
#include "operations/manager.h"

bool VELMWMIManager::CheckSupport()
{
    return connection.FindInstance();
}

bool VELMWMIManager::OpenWMI()
{
    return connection.OpenClass(kBurstReadHwm.method);
}
