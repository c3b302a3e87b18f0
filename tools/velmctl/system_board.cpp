/*
 * Asks WMI for the board's maker, product and BIOS texts. SystemBoardIdentity sets up COM,
 * connects to root\cimv2 and runs one query per field through FirstInstance, which reads the named
 * values with Property. A failure before the queries gives nothing at all, while a query or
 * property that fails only leaves its own text empty or shorter. ComPtr and Bstr free what they
 * hold on the early returns too.
 */
#include "system_board.h"

#include <windows.h>

#include <wbemcli.h>

#include <initializer_list>

namespace {

// Releases a COM interface on every path.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr()
    {
        if (p_) p_->Release();
    }
    // For calls that hand back an interface. One already held would be overwritten without a
    // Release, so use this only while the pointer is empty.
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

class Bstr {
public:
    explicit Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b_); }
    BSTR Get() const { return b_; }

private:
    BSTR b_;
};

std::wstring Property(IWbemClassObject* object, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(object->Get(name, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR && value.bstrVal)
        text = value.bstrVal;
    // Frees the string the variant owns, so the text has to be copied out before this.
    VariantClear(&value);
    return text;
}

// The properties of the first instance of a class, joined by blanks.
std::wstring FirstInstance(IWbemServices* services, const wchar_t* query, std::initializer_list<const wchar_t*> names)
{
    ComPtr<IEnumWbemClassObject> instances;
    const Bstr language(L"WQL");
    const Bstr text(query);
    if (FAILED(services->ExecQuery(language.Get(), text.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, instances.Out())))
        return {};
    ComPtr<IWbemClassObject> instance;
    ULONG returned = 0;
    // Next answers WBEM_S_FALSE, a success code, when there is no instance, so SUCCEEDED would not
    // do here.
    if (instances->Next(WBEM_INFINITE, 1, instance.Out(), &returned) != WBEM_S_NO_ERROR || returned != 1) return {};
    std::wstring joined;
    for (const wchar_t* name : names) {
        const std::wstring value = Property(instance.Get(), name);
        // A missing value adds no blank of its own: with the middle one of three empty, the outer
        // two are still one blank apart.
        if (value.empty()) continue;
        joined += (joined.empty() ? L"" : L" ") + value;
    }
    return joined;
}

}  // namespace

std::optional<BoardIdentity> SystemBoardIdentity()
{
    // The library made this thread's apartment multithreaded already, or will
    // accept one that is; a thread of another apartment is taken as it is.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::optional<BoardIdentity> identity;
    {
        // The block around these ends before CoUninitialize, so that the interfaces are released
        // while COM is still up.
        ComPtr<IWbemLocator> locator;
        ComPtr<IWbemServices> services;
        const Bstr root(L"root\\cimv2");
        if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                       reinterpret_cast<void**>(locator.Out()))) &&
            SUCCEEDED(
                locator->ConnectServer(root.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Out())) &&
            SUCCEEDED(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr,
                                        RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
            identity = BoardIdentity{
                FirstInstance(services.Get(), L"SELECT Manufacturer FROM Win32_BaseBoard", {L"Manufacturer"}),
                FirstInstance(services.Get(), L"SELECT Product FROM Win32_BaseBoard", {L"Product"}),
                FirstInstance(services.Get(), L"SELECT Manufacturer, SMBIOSBIOSVersion, ReleaseDate FROM Win32_BIOS",
                              {L"Manufacturer", L"SMBIOSBIOSVersion", L"ReleaseDate"}),
            };
        }
    }
    // A failed CoInitializeEx, as on a thread of another apartment, must not be balanced; S_FALSE
    // counts as success and must be.
    if (SUCCEEDED(initialised)) CoUninitialize();
    return identity;
}
