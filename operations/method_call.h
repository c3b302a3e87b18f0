// One firmware method call: the objects every single-register operation and
// every burst builds, from the method name to ExecMethod.
#pragma once

#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/manager.h"

#include <windows.h>
#include <wbemidl.h>

class MethodCall {
public:
    // Holds the method name; raises the allocation failure before any call.
    MethodCall(const VELMWMIManager& manager, const wchar_t* method) : manager_(manager), method_(method) {}

    // The method's in-signature from the class, then an in-parameter object.
    bool Open()
    {
        return SUCCEEDED(manager_.hwClass->GetMethod(method_.Get(), 0, inSignature_.Put(), nullptr)) &&
               SUCCEEDED(inSignature_->SpawnInstance(0, inParams_.Put()));
    }

    bool Put(const wchar_t* name, VariantHolder& value, CIMTYPE type)
    {
        return SUCCEEDED(inParams_->Put(name, 0, value.Get(), type));
    }

    // ExecMethod on the instance; outParams null asks for no out-parameters.
    HRESULT Execute(IWbemClassObject** outParams)
    {
        return manager_.services->ExecMethod(manager_.objectPath, method_.Get(), 0, nullptr, inParams_.Get(),
                                             outParams, nullptr);
    }

    // Done with the in-parameters (a burst's request text among them).
    void ReleaseInParameters() noexcept
    {
        inParams_.Release();
        inSignature_.Release();
    }

private:
    const VELMWMIManager& manager_;
    BstrHolder method_;
    Core::ComPtr<IWbemClassObject> inSignature_;
    Core::ComPtr<IWbemClassObject> inParams_;
};
