// The one class object implementation behind every IWbemClassObject the
// firmware hands out: a property bag whose kind decides what it allows.
#pragma once

#include "wbem/com_object.h"
#include "wbem/firmware_methods.h"
#include "wbem/property.h"

#include <windows.h>

#include <wbemcli.h>

#include <span>
#include <string>
#include <vector>

namespace velmsim {

enum class ObjectKind {
    ClassDefinition,  // VELMHW itself: GetMethod, SpawnInstance
    Instance,         // the VELMHW instance: Get InstanceName, GetMethod
    InSignature,      // GetMethod's result: SpawnInstance
    OutSignature,
    InParameters,   // spawned from an in-signature: Put, then ExecMethod
    OutParameters,  // ExecMethod's result: Get
};

class WbemObject final : public ComObject<WbemObject, IWbemClassObject> {
public:
    // method: the firmware method of signatures and parameter objects.
    WbemObject(ObjectKind kind, const FirmwareMethod* method, std::span<const Param> params);
    static WbemObject* NewClassDefinition();
    static WbemObject* NewInstance(std::wstring_view name);
    // The firmware's object behind a client's pointer; null for any other.
    // Adds no reference.
    static WbemObject* From(IUnknown* object);

    void* Find(REFIID riid);
    ObjectKind kind() const { return kind_; }
    const FirmwareMethod* method() const { return method_; }
    std::span<Property> properties() { return properties_; }
    Property* property(std::wstring_view name);
    // " name:cimtype=text" of every Put so far, in order, at most kMaxRecordChars.
    const std::wstring& putLog() const { return putLog_; }

    HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType, LONG* plFlavor) override;
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE Type) override;
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG lFlags, IWbemClassObject** ppNewInstance) override;
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR wszName, LONG lFlags, IWbemClassObject** ppInSignature,
                                        IWbemClassObject** ppOutSignature) override;

    // Not used by the library.
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE EndEnumeration() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG, IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE CompareTo(LONG, IWbemClassObject*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }

private:
    void LogPut(std::wstring_view name, CIMTYPE type, const VARIANT* value);

    ObjectKind kind_;
    const FirmwareMethod* method_;
    std::span<const Param> params_;
    std::vector<Property> properties_;
    std::wstring putLog_;
};

}  // namespace velmsim
