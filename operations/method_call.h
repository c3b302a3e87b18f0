// One firmware method call: the objects every single-register operation and
// every burst builds, from the method name to ExecMethod.
#pragma once

#include "wmi/connection.h"
#include "wmi/core.h"
#include "wmi/holders.h"

#include <windows.h>

#include <wbemidl.h>

class MethodCall {
public:
    // Holds the method name; raises the allocation failure before any call.
    MethodCall(const WMIConnection& connection, const wchar_t* method) : connection_(connection), method_(method) {}

    // The method's in-signature from the class, then an in-parameter object.
    bool Open()
    {
        return SUCCEEDED(connection_.GetMethod(method_.Get(), inSignature_.Put())) &&
               SUCCEEDED(inSignature_->SpawnInstance(0, inParams_.Put()));
    }

    bool PutParam(const wchar_t* name, VariantHolder& value, CIMTYPE type)
    {
        return SUCCEEDED(inParams_->Put(name, 0, value.Get(), type));
    }

    // ExecMethod on the instance; outParams null asks for no out-parameters.
    HRESULT Execute(IWbemClassObject** outParams)
    {
        return connection_.ExecMethod(method_.Get(), inParams_.Get(), outParams);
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
