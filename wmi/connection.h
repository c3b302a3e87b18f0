// WMIConnection: the link to the firmware class VELMHW in root\WMI. It is
// brought up once per process and then only lends its objects to the calls
// that the operations make.
#pragma once

#include "wmi/core.h"
#include "wmi/holders.h"

#include <windows.h>

#include <wbemidl.h>

class WMIConnection {
public:
    // Connection steps, run once per process, in this order: the manager's
    // CheckSupport (COM, the server, an instance of the class) and OpenWMI
    // (its path and definition). probedMethod: a method the class must have
    // for the link to be usable.
    bool FindInstance();
    bool OpenClass(const wchar_t* probedMethod);

    // Once open: a method's in-signature from the class definition, and the
    // method run on the instance.
    HRESULT GetMethod(BSTR method, IWbemClassObject** inSignature) const
    {
        return hwClass->GetMethod(method, 0, inSignature, nullptr);
    }
    HRESULT ExecMethod(BSTR method, IWbemClassObject* inParams, IWbemClassObject** outParams) const
    {
        return services->ExecMethod(objectPath.Get(), method, 0, nullptr, inParams, outParams, nullptr);
    }

private:
    bool ConnectToServerOnce();
    bool ConnectToServer();
    bool CheckACPIInterface();

    // Kept for the life of the process: its one connection is never destroyed.
    Core::ComPtr<IWbemServices> services;
    Core::ComPtr<IWbemClassObject> hwClass;
    BstrHolder objectPath;
};
