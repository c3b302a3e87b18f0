/*
 * Keeps the properties of class definitions, instances, signatures and parameter objects and
 * checks what a client may do with each. From a class definition, GetMethod yields an
 * in-signature, SpawnInstance turns that into in-parameters, and Put fills them through Store; Get
 * reads a property back. These four calls ask Received for a fault, which can fail the call, empty
 * its result or, in Get, change the value's type. From recovers the object behind a client's
 * pointer.
 */
#include "wbem/class_object.h"

#include "control/steering.h"
#include "wbem/names.h"

#include <optional>

namespace velmsim {
namespace {

// Private interface through which ExecMethod recognises its own objects.
const IID kIidWbemObject = {0x6c1f3a52, 0x8d4e, 0x4b7a, {0x9e, 0x21, 0x5f, 0x0d, 0x3c, 0x7b, 0x9a, 0x14}};

const Param kInstanceName[] = {{L"InstanceName", CIM_STRING}};

// Canonical unsigned decimal only, as the numeric CIM types take text.
std::optional<uint64_t> ParseDecimal(std::wstring_view text)
{
    // Ten digits cannot overflow 64 bits but can exceed 32, so Store checks the range afterwards.
    // "0" passes; "007", "+5" and empty text do not.
    if (text.empty() || text.size() > 10 || (text[0] == L'0' && text.size() > 1)) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t digit : text) {
        if (digit < L'0' || digit > L'9') return std::nullopt;
        value = value * 10 + unsigned(digit - L'0');
    }
    return value;
}

uint64_t MaximumOf(CIMTYPE type)
{
    switch (type) {
    case CIM_UINT8:
        return 0xFF;
    case CIM_UINT16:
        return 0xFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

// The value a Put of value stores in p, checked as WMI checks it.
HRESULT Store(Property& p, CIMTYPE type, const VARIANT* value)
{
    // Type 0 leaves the choice to the property; any other must match it exactly.
    if (type != 0 && type != p.type) return WBEM_E_TYPE_MISMATCH;
    if (!value || value->vt == VT_NULL || value->vt == VT_EMPTY) {
        p.Clear();
        return S_OK;
    }
    // Numbers must arrive as text too: a VT_I4 is refused even for a numeric property.
    if (value->vt != VT_BSTR) return WBEM_E_TYPE_MISMATCH;
    if (!value->bstrVal) return WBEM_E_INVALID_PARAMETER;
    std::wstring_view text(value->bstrVal, SysStringLen(value->bstrVal));
    if (p.type == CIM_STRING) {
        p.SetText(Bstr(text));
        return S_OK;
    }
    std::optional<uint64_t> number = ParseDecimal(text);
    // For a CIM_UINT8 property, "12a" fails here as a type mismatch, while "300" parses and fails
    // the next check as an invalid parameter.
    if (!number) return WBEM_E_TYPE_MISMATCH;
    if (*number > MaximumOf(p.type)) return WBEM_E_INVALID_PARAMETER;
    p.SetNumber(uint32_t(*number));
    return S_OK;
}

void AppendCapped(std::wstring& text, std::wstring_view part)
{
    // The inner minimum keeps the unsigned subtraction from wrapping; once text is full, substr
    // gets 0 and nothing more is added.
    text.append(part.substr(0, kMaxRecordChars - std::min(text.size(), kMaxRecordChars)));
}

std::optional<ObjectKind> SpawnedKind(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::ClassDefinition:
        return ObjectKind::Instance;
    case ObjectKind::InSignature:
        return ObjectKind::InParameters;
    case ObjectKind::OutSignature:
        return ObjectKind::OutParameters;
    default:
        return std::nullopt;
    }
}

}  // namespace

// Builds one property per Param, in the same order. The span and method are only borrowed, so both
// must outlive this object and whatever is spawned from it.
WbemObject::WbemObject(ObjectKind kind, const FirmwareMethod* method, std::span<const Param> params)
    : kind_(kind), method_(method), params_(params), properties_(params.begin(), params.end())
{
}

WbemObject* WbemObject::NewClassDefinition()
{
    return new WbemObject(ObjectKind::ClassDefinition, nullptr, kInstanceName);
}

WbemObject* WbemObject::NewInstance(std::wstring_view name)
{
    auto* instance = new WbemObject(ObjectKind::Instance, nullptr, kInstanceName);
    instance->properties_[0].SetText(Bstr(name));
    return instance;
}

WbemObject* WbemObject::From(IUnknown* object)
{
    void* ours = nullptr;
    if (!object || FAILED(object->QueryInterface(kIidWbemObject, &ours))) return nullptr;
    // Find returned an IWbemClassObject pointer as void, so the cast back must name that type
    // before stepping down to WbemObject.
    auto* found = static_cast<WbemObject*>(static_cast<IWbemClassObject*>(ours));
    found->Release();  // the caller's own reference keeps it alive
    return found;
}

void* WbemObject::Find(REFIID riid)
{
    if (IsEqualIID(riid, IID_IWbemClassObject) || IsEqualIID(riid, kIidWbemObject))
        return static_cast<IWbemClassObject*>(this);
    return nullptr;
}

Property* WbemObject::property(std::wstring_view name)
{
    for (Property& p : properties_)
        if (SameName(p.name, name)) return &p;
    return nullptr;
}

HRESULT WbemObject::Get(LPCWSTR wszName, LONG, VARIANT* pVal, CIMTYPE* pType, LONG* plFlavor)
{
    std::optional<Fault> fault = Received(VELMSIM_GET, ViewOf(wszName));
    if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
    const Property* p = property(ViewOf(wszName));
    if (!p) return WBEM_E_NOT_FOUND;
    // Type and flavor are filled even when the value comes out null or altered by a fault, and a
    // caller may pass no pVal to ask for these alone.
    if (pType) *pType = p->type;
    if (plFlavor) *plFlavor = WBEM_FLAVOR_ORIGIN_LOCAL;
    if (!pVal) return S_OK;
    VariantInit(pVal);
    if (IsMode(fault, VELMSIM_EMPTY) || !p->IsSet()) {
        pVal->vt = VT_NULL;
    } else if (IsMode(fault, VELMSIM_WRONG_TYPE) && p->type == CIM_STRING) {
        pVal->vt = VT_I4;
        pVal->lVal = 0;
    } else if (IsMode(fault, VELMSIM_WRONG_TYPE)) {
        pVal->vt = VT_BSTR;
        pVal->bstrVal = Bstr(std::to_wstring(p->Number())).release();
    } else {
        // Copies the string too, so the caller's VariantClear leaves the property's own value
        // intact.
        return VariantCopy(pVal, const_cast<VARIANT*>(p->Value()));  // only read
    }
    return S_OK;
}

void WbemObject::LogPut(std::wstring_view name, CIMTYPE type, const VARIANT* value)
{
    // Put logs before it checks anything, so refused calls appear as well; a value that is no
    // string leaves nothing after the equals sign.
    AppendCapped(putLog_, L" ");
    AppendCapped(putLog_, name);
    AppendCapped(putLog_, L":" + std::to_wstring(type) + L"=");
    if (value && value->vt == VT_BSTR && value->bstrVal)
        AppendCapped(putLog_, std::wstring_view(value->bstrVal, SysStringLen(value->bstrVal)));
}

HRESULT WbemObject::Put(LPCWSTR wszName, LONG, VARIANT* pVal, CIMTYPE Type)
{
    std::optional<Fault> fault = Received(VELMSIM_PUT, ViewOf(wszName));
    LogPut(ViewOf(wszName), Type, pVal);
    if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
    if (kind_ != ObjectKind::InParameters) return WBEM_E_NOT_SUPPORTED;
    Property* p = property(ViewOf(wszName));
    if (!p) return WBEM_E_NOT_FOUND;
    if (IsMode(fault, VELMSIM_EMPTY)) return S_OK;  // accepted, then lost
    return Store(*p, Type, pVal);
}

HRESULT WbemObject::SpawnInstance(LONG, IWbemClassObject** ppNewInstance)
{
    if (ppNewInstance) *ppNewInstance = nullptr;
    std::optional<Fault> fault = Received(VELMSIM_SPAWN_INSTANCE, method_ ? method_->name : L"");
    if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
    if (!ppNewInstance) return WBEM_E_INVALID_PARAMETER;
    std::optional<ObjectKind> kind = SpawnedKind(kind_);
    if (!kind) return WBEM_E_INVALID_OPERATION;
    // The new object starts with one reference, which passes to the caller, and with fresh
    // properties: values are not carried over from this object.
    if (!IsMode(fault, VELMSIM_EMPTY)) *ppNewInstance = new WbemObject(*kind, method_, params_);
    return S_OK;
}

HRESULT WbemObject::GetMethod(LPCWSTR wszName, LONG, IWbemClassObject** ppInSignature,
                              IWbemClassObject** ppOutSignature)
{
    if (ppInSignature) *ppInSignature = nullptr;
    if (ppOutSignature) *ppOutSignature = nullptr;
    std::optional<Fault> fault = Received(VELMSIM_GET_METHOD, ViewOf(wszName));
    if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
    const FirmwareMethod* method = FindMethod(ViewOf(wszName));
    if (!method || (kind_ != ObjectKind::ClassDefinition && kind_ != ObjectKind::Instance)) return WBEM_E_NOT_FOUND;
    if (IsMode(fault, VELMSIM_EMPTY)) return S_OK;
    if (ppInSignature) *ppInSignature = new WbemObject(ObjectKind::InSignature, method, method->in);
    // A method without outputs leaves the out-signature null although the call succeeds.
    if (ppOutSignature && !method->out.empty())
        *ppOutSignature = new WbemObject(ObjectKind::OutSignature, method, method->out);
    return S_OK;
}

}  // namespace velmsim
