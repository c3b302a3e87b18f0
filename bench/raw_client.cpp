/*
 * Calls the firmware's WMI methods directly through COM. Connect must have succeeded before any
 * read or write, because those use services_ and class_ without checking them. A call spawns an
 * in-parameter object from the class definition, fills it and runs ExecMethod on path_. Single
 * registers go through Execute as decimal values, bursts through ExecuteText as one string of
 * hexadecimal digits, and SendEcBurst skips the encoding by taking a string made earlier.
 */
#include "bench/raw_client.h"

#include "velmsim.h"

#include <cwchar>
#include <initializer_list>
#include <string>

namespace {

// VELMHW.InstanceName="..." with the key escaped, as the firmware names it.
std::wstring InstancePath()
{
    // The first call asks for the length, the second fills the string; the + 1 counts the
    // terminator's place.
    std::wstring path(VelmSim_InstancePath(nullptr, 0), L'\0');
    VelmSim_InstancePath(path.data(), path.size() + 1);
    return path;
}

}  // namespace

RawClient::RawClient()
    : path_(InstancePath().c_str()), readMethod_(L"tova_hw_fun28"), writeMethod_(L"tova_hw_fun29"),
      burstReadMethod_(L"tova_hw_fun25"), burstWriteMethod_(L"tova_hw_fun26")
{
}

bool RawClient::Connect()
{
    Core::ComPtr<IWbemLocator> locator;
    // The calling thread must have initialised COM already, as the benchmark's main does.
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, locator.PutVoid())))
        return false;
    const BstrHolder resource(L"root\\WMI");
    if (FAILED(locator->ConnectServer(resource.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services_.Put())))
        return false;
    // Calls through this proxy carry packet authentication and let WMI impersonate the caller.
    if (FAILED(CoSetProxyBlanket(services_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)))
        return false;
    const BstrHolder className(L"VELMHW");
    // The class definition is fetched once and kept, so later calls pay for GetMethod and
    // SpawnInstance but not for this.
    return SUCCEEDED(services_->GetObject(className.Get(), 0, nullptr, class_.Put(), nullptr)) && class_.Get();
}

bool RawClient::Spawn(BSTR method, Core::ComPtr<IWbemClassObject>& inParams)
{
    Core::ComPtr<IWbemClassObject> signature;
    return SUCCEEDED(class_->GetMethod(method, 0, signature.Put(), nullptr)) &&
           SUCCEEDED(signature->SpawnInstance(0, inParams.Put()));
}

bool RawClient::Execute(BSTR method, std::initializer_list<Input> inputs, IWbemClassObject** outParams)
{
    Core::ComPtr<IWbemClassObject> inParams;
    if (!Spawn(method, inParams)) return false;
    for (const Input& input : inputs) {
        // Three digits and a terminator: the largest uint8_t, 255, just fits.
        wchar_t text[4];
        swprintf_s(text, 4, L"%u", unsigned(input.value));
        VARIANT value;
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = SysAllocString(text);
        const HRESULT hr = inParams->Put(input.name, 0, &value, CIM_UINT8);
        // Cleared before the result is checked, so the string is freed on failure too.
        VariantClear(&value);
        if (FAILED(hr)) return false;
    }
    return SUCCEEDED(services_->ExecMethod(path_.Get(), method, 0, nullptr, inParams.Get(), outParams, nullptr));
}

bool RawClient::ReadEc(uint8_t index, uint8_t& data)
{
    Core::ComPtr<IWbemClassObject> outParams;
    // A call that succeeds but returns no object counts as a failed read, and data keeps its old
    // value.
    if (!Execute(readMethod_.Get(), {{L"Index", index}}, outParams.Put()) || !outParams.Get()) return false;
    VARIANT value;
    VariantInit(&value);
    // The type is checked before V_UI1 reads that member of the union.
    const bool read = SUCCEEDED(outParams->Get(L"Data", 0, &value, nullptr, nullptr)) && V_VT(&value) == VT_UI1;
    if (read) data = V_UI1(&value);
    VariantClear(&value);
    return read;
}

bool RawClient::WriteEc(uint8_t index, uint8_t data)
{
    // A write has no answer to look at, so no out-parameter object is asked for.
    return Execute(writeMethod_.Get(), {{L"Index", index}, {L"Data", data}}, nullptr);
}

namespace {

constexpr wchar_t kDigits[] = L"0123456789abcdef";

// Writes the columns element by element, two lowercase digits a byte: bank 0x0a, index 0x1f and
// data 0x07 become "0a1f07". The caller owns the string, which is null when the allocation fails.
BSTR Encode(uint32_t count, std::initializer_list<const uint8_t*> columns)
{
    BSTR text = SysAllocStringLen(nullptr, UINT(count * 2 * columns.size()));
    wchar_t* out = text;
    for (uint32_t i = 0; text && i < count; ++i) {
        for (const uint8_t* column : columns) {
            *out++ = kDigits[column[i] >> 4];
            *out++ = kDigits[column[i] & 15];
        }
    }
    return text;
}

// Takes a hexadecimal digit of either case: 'B' | 0x20 is 'b', and 'b' - 'a' + 10 is 11.
int Digit(wchar_t c)
{
    return c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
}

}  // namespace

// Takes ownership of text and frees it on success and failure alike, so a caller passes a fresh
// string and does not touch it again.
bool RawClient::ExecuteText(BSTR method, const wchar_t* name, BSTR text, IWbemClassObject** outParams)
{
    Core::ComPtr<IWbemClassObject> inParams;
    VARIANT value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = text;
    const bool put = Spawn(method, inParams) && SUCCEEDED(inParams->Put(name, 0, &value, CIM_STRING));
    // Freed before ExecMethod, so that during the call the caller's text does not add to the
    // memory that inParams holds.
    VariantClear(&value);
    return put && SUCCEEDED(services_->ExecMethod(path_.Get(), method, 0, nullptr, inParams.Get(), outParams, nullptr));
}

bool RawClient::ReadEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    Core::ComPtr<IWbemClassObject> outParams;
    if (!ExecuteText(burstReadMethod_.Get(), L"BankIndexArray", Encode(count, {banks, indexes}), outParams.Put()) ||
        !outParams.Get())
        return false;
    VARIANT value;
    VariantInit(&value);
    // The length check keeps the loop below inside the string; if any condition fails, data is
    // left untouched.
    const bool read = SUCCEEDED(outParams->Get(L"DataArray", 0, &value, nullptr, nullptr)) && V_VT(&value) == VT_BSTR &&
                      SysStringLen(V_BSTR(&value)) >= 2 * count;
    // Element 5 is characters 10 and 11; "2f" decodes to 2 << 4 | 15, which is 47.
    for (uint32_t i = 0; read && i < count; ++i)
        data[i] = uint8_t(Digit(V_BSTR(&value)[2 * i]) << 4 | Digit(V_BSTR(&value)[2 * i + 1]));
    VariantClear(&value);
    return read;
}

bool RawClient::WriteEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    Core::ComPtr<IWbemClassObject> outParams;
    return ExecuteText(burstWriteMethod_.Get(), L"BankIndexDataArray", Encode(count, {banks, indexes, data}),
                       outParams.Put());
}

BstrHolder RawClient::EcBurstText(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    // Null data makes a read's request, four characters an element; otherwise a write's, six.
    return BstrHolder::Adopt(data ? Encode(count, {banks, indexes, data}) : Encode(count, {banks, indexes}));
}

bool RawClient::SendEcBurst(BSTR text, uint32_t count, bool read)
{
    BSTR method = read ? burstReadMethod_.Get() : burstWriteMethod_.Get();
    Core::ComPtr<IWbemClassObject> inParams;
    VARIANT value;  // lends the text: Put copies it
    // No VariantClear follows for this one: it would free the caller's string, which is sent again
    // in the next call.
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = text;
    if (!Spawn(method, inParams) ||
        FAILED(inParams->Put(read ? L"BankIndexArray" : L"BankIndexDataArray", 0, &value, CIM_STRING)))
        return false;
    Core::ComPtr<IWbemClassObject> outParams;
    if (FAILED(services_->ExecMethod(path_.Get(), method, 0, nullptr, inParams.Get(), outParams.Put(), nullptr)))
        return false;
    if (!read) return true;
    VARIANT result;
    VariantInit(&result);
    // The same checks as in ReadEcBurst, so a short answer fails here too although nothing is
    // decoded.
    const bool got = outParams.Get() && SUCCEEDED(outParams->Get(L"DataArray", 0, &result, nullptr, nullptr)) &&
                     V_VT(&result) == VT_BSTR && SysStringLen(V_BSTR(&result)) >= 2 * count;
    VariantClear(&result);
    return got;
}
