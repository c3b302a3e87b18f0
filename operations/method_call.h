// One firmware method call: the objects every single-register operation and
// every burst builds, from the method name to ExecMethod.
#pragma once

#include "wmi/connection.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/last_status.h"

#include <windows.h>

#include <wbemidl.h>

class MethodCall {
public:
    // Holds the method name; raises the allocation failure before any call.
    MethodCall(const WMIConnection& connection, const wchar_t* method) : connection_(connection), method_(method) {}

    // The method's in-signature from the class, then an in-parameter object.
    bool Open()
    {
        return Succeeded(connection_.GetMethod(method_.Get(), inSignature_.Put()), VELM_WMI_STATUS_METHOD_FAILED) &&
               Succeeded(inSignature_->SpawnInstance(0, inParams_.Put()), VELM_WMI_STATUS_METHOD_FAILED);
    }

    bool PutParam(const wchar_t* name, VariantHolder& value, CIMTYPE type)
    {
        return Succeeded(inParams_->Put(name, 0, value.Get(), type), VELM_WMI_STATUS_METHOD_FAILED);
    }

    // ExecMethod on the instance; outParams null asks for no out-parameters.
    // A failure is recorded here, its line by the caller.
    HRESULT Execute(IWbemClassObject** outParams)
    {
        const HRESULT hr = connection_.ExecMethod(method_.Get(), inParams_.Get(), outParams);
        Succeeded(hr, VELM_WMI_STATUS_METHOD_FAILED);
        return hr;
    }

    // Done with the in-parameters (a burst's request text among them).
    void ReleaseInParameters() noexcept
    {
        inParams_.Release();
        inSignature_.Release();
    }

private:
    const WMIConnection& connection_;
    BstrHolder method_;
    Core::ComPtr<IWbemClassObject> inSignature_;
    Core::ComPtr<IWbemClassObject> inParams_;
};
