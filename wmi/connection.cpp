// Bringing up the link to VELMHW: COM, root\WMI, the instance, its path and
// the class definition.
#include "wmi/connection.h"

#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/last_status.h"
#include "wmi/log.h"

#include <cwchar>

namespace {

constexpr wchar_t kNamespace[] = L"root\\WMI";
constexpr wchar_t kClassName[] = L"VELMHW";
constexpr wchar_t kKeyProperty[] = L"InstanceName";
// Size in characters, terminator included, of both the escaped key and the whole object path. A
// name that does not fit is refused, not cut, since a shortened path would name another object or
// none.
constexpr size_t kPathBuffer = 260;

// FindInstance and OpenClass share SetUpCom but log under their own step's name, so each passes
// its own pair of lines.
struct ComSetUpLines {
    const wchar_t* coInitializeFailed;  // wsprintfW format taking the HRESULT
    const wchar_t* securityFailed;
};

constexpr ComSetUpLines kCheckSupportLines{L"[VELMWMIManager][CheckSupport] CoInitializeEx failed HRESULT= 0x%8X",
                                           L"[VELMWMIManager] [CheckSupport] CoInitializeSecurity failed."};
constexpr ComSetUpLines kOpenWMILines{L"[VELMWMIManager][OpenWMI] CoInitializeEx failed HRESULT= 0x%8X",
                                      L"[VELMWMIManager] [OpenWMI] CoInitializeSecurity failed."};

// Joins the multithreaded apartment and sets process security; a host that
// set security first (RPC_E_TOO_LATE) is accepted.
bool SetUpCom(const ComSetUpLines& lines)
{
    // COM is joined per thread, so both connection steps call this. A repeat on the same thread
    // returns S_FALSE, which FAILED does not count as an error.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        // Static: the status keeps the line after this returns. The steps
        // run once per process, under the accessor's first-use guard.
        static wchar_t line[260];
        wsprintfW(line, lines.coInitializeFailed, hr);
        // RPC_E_CHANGED_MODE means that the thread is already in a single-threaded apartment. It
        // gets its own status so that a caller can tell this from other COM failures.
        return Checked(Fail(hr == RPC_E_CHANGED_MODE ? VELM_WMI_STATUS_APARTMENT : VELM_WMI_STATUS_COM_SETUP, hr),
                       line);
    }
    // Process security can be set just once. When OpenClass comes here after FindInstance, the
    // answer is RPC_E_TOO_LATE from our own earlier call, so accepting that code is needed even
    // where the host set nothing.
    hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
                              nullptr, EOAC_SECURE_REFS, nullptr);
    return Checked(hr == RPC_E_TOO_LATE || Succeeded(hr, VELM_WMI_STATUS_COM_SETUP), lines.securityFailed);
}

// The first VELMHW instance; true with instance null when there is none.
bool FirstInstance(IWbemServices* services, Core::ComPtr<IEnumWbemClassObject>& enumerator,
                   Core::ComPtr<IWbemClassObject>& instance, const wchar_t* enumFailedLine,
                   const wchar_t* nextFailedLine)
{
    BstrHolder className(kClassName);
    // With WBEM_FLAG_RETURN_IMMEDIATELY the call does not wait for the enumeration, so an error
    // may first show at Next; that is why both results are checked.
    if (!Checked(Succeeded(services->CreateInstanceEnum(className.Get(), WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                                        enumerator.Put()),
                           VELM_WMI_STATUS_NO_INTERFACE),
                 enumFailedLine))
        return false;
    ULONG returned = 0;
    // An empty enumeration ends with WBEM_S_FALSE, which is a success code. Callers must therefore
    // test instance themselves before using it.
    return Checked(Succeeded(enumerator->Next(WBEM_INFINITE, 1, instance.Put(), &returned),
                             VELM_WMI_STATUS_NO_INTERFACE),
                   nextFailedLine);
}

// WMI object-path escaping of a key value: backslash and double quote are
// preceded by a backslash, so the name cannot change which object is meant.
bool EscapeKey(const wchar_t* name, wchar_t (&escaped)[kPathBuffer])
{
    // The name ACPI\PNP0C14\0_0 has 16 characters and comes out as ACPI\\PNP0C14\\0_0 with 18.
    size_t length = 0;
    for (const wchar_t* c = name; *c; ++c) {
        const bool special = *c == L'\\' || *c == L'"';
        // Keeps one place for the terminator. At length 258 a plain character still fits, with the
        // terminator in the last slot, but one that needs a backslash would reach 260 and is
        // refused. After false the buffer holds part of a key and must not be used.
        if (length + (special ? 2 : 1) >= kPathBuffer) return false;
        if (special) escaped[length++] = L'\\';
        escaped[length++] = *c;
    }
    escaped[length] = L'\0';
    return true;
}

}  // namespace

bool WMIConnection::FindInstance()
{
    // Each step rests on the one before: the connection creates a COM object, and the instance
    // check enumerates through services.
    if (!SetUpCom(kCheckSupportLines)) return false;
    if (!ConnectToServerOnce()) return false;
    if (!CheckACPIInterface()) return false;
    Log(L"[VELMWMIManager] [CheckSupport] successfully.");
    return true;
}

bool WMIConnection::ConnectToServerOnce()
{
    // One connection attempt per process. A connection built after an abandoned
    // construction adopts the services of the attempt that succeeded.
    struct Outcome {
        bool connected;
        IWbemServices* services;
        LastStatus status;  // why it failed, for a later attempt's caller
    };
    // The initializer runs on the first call alone, and threads arriving meanwhile wait for it.
    // OpenClass after FindInstance thus reads the saved outcome and does not connect again; a
    // failure is final for the process.
    static const Outcome outcome = [this] {
        const bool connected = ConnectToServer();
        return Outcome{connected, services.Get(), CurrentStatus()};
    }();
    if (outcome.connected && !services) services = Core::ComPtr<IWbemServices>::CopyFrom(outcome.services);
    if (!outcome.connected) SetStatus(outcome.status);
    return outcome.connected;
}

bool WMIConnection::ConnectToServer()
{
    Core::ComPtr<IWbemLocator> locator;
    if (!Checked(Succeeded(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                            locator.PutVoid()),
                           VELM_WMI_STATUS_COM_SETUP),
                 L"[VELMWMIManager] [ConnectToServer] CoCreateInstance failed3"))
        return false;
    BstrHolder resource(kNamespace);
    const HRESULT connected =
        locator->ConnectServer(resource.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Put());
    // A success code without an object counts as a failure too, with its own status, because the
    // lines below call through services.
    if (!Checked(Succeeded(connected, VELM_WMI_STATUS_CONNECT) && (services || Fail(VELM_WMI_STATUS_NULL_OBJECT)),
                 L"[VELMWMIManager] [ConnectToServer] ConnectServer failed1"))
        return false;
    Core::ComPtr<IClientSecurity> clientSecurity;
    // The pointer is not used afterwards; the query confirms that the proxy takes security
    // settings before they are set.
    if (!Checked(Succeeded(services->QueryInterface(IID_IClientSecurity, clientSecurity.PutVoid()),
                           VELM_WMI_STATUS_CONNECT),
                 L"[VELMWMIManager] [ConnectToServer] QueryInterface failed2"))
        return false;
    // Lets WMI act under the caller's identity. The setting belongs to this proxy, so it must be
    // made before the first call through services.
    if (!Checked(Succeeded(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                             RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
                           VELM_WMI_STATUS_CONNECT),
                 L"[VELMWMIManager] [ConnectToServer] CoSetProxyBlanket failed."))
        return false;
    Log(L"[VELMWMIManager] [ConnectToServer] successfully.");
    return true;
}

bool WMIConnection::CheckACPIInterface()
{
    Core::ComPtr<IEnumWbemClassObject> enumerator;
    Core::ComPtr<IWbemClassObject> instance;
    if (!FirstInstance(services.Get(), enumerator, instance,
                       L"[VELMWMIManager] [CheckACPIInterface] CreateInstanceEnum failed.",
                       L"[VELMWMIManager] [CheckACPIInterface] Next enumerator failed."))
        return false;
    // Wine's own WMI, among others, answers S_FALSE without an object.
    if (!Checked(instance || Fail(VELM_WMI_STATUS_NO_INTERFACE),
                 L"[VELMWMIManager] [CheckACPIInterface] no instance found."))
        return false;
    VariantHolder name;
    // This just proves that the key property can be read. The value is dropped, and OpenClass
    // reads it again to build the path.
    if (!Checked(Succeeded(instance->Get(kKeyProperty, 0, name.Out(), nullptr, nullptr), VELM_WMI_STATUS_NO_INTERFACE),
                 L"[VELMWMIManager] [CheckACPIInterface] Get instance failed."))
        return false;
    Log(L"[VELMWMIManager] [CheckACPIInterface] successfully.");
    return true;
}

bool WMIConnection::OpenClass(const wchar_t* probedMethod)
{
    if (!SetUpCom(kOpenWMILines)) return false;
    if (!ConnectToServerOnce()) return false;

    // Declared outside the block so that the path outlives the enumerator, instance and variant,
    // which are released before the class is fetched.
    wchar_t path[kPathBuffer] = {};
    {
        Core::ComPtr<IEnumWbemClassObject> enumerator;
        Core::ComPtr<IWbemClassObject> instance;
        if (!FirstInstance(services.Get(), enumerator, instance, nullptr, nullptr)) return false;
        if (!instance) return Fail(VELM_WMI_STATUS_NO_INTERFACE);

        VariantHolder name;
        const HRESULT got = instance->Get(kKeyProperty, 0, name.Out(), nullptr, nullptr);
        // The type is looked at once Get has succeeded. A property without a value comes back as
        // VT_NULL and is refused, since the key is read as a BSTR below.
        if (!Checked(Succeeded(got, VELM_WMI_STATUS_NO_INTERFACE) &&
                         (V_VT(&*name) == VT_BSTR || Fail(VELM_WMI_STATUS_NO_INTERFACE)),
                     L"[VELMWMIManager] [OpenWMI] Get instance failed."))
            return false;
        wchar_t escaped[kPathBuffer] = {};
        // By COM convention a null BSTR is an empty string, but EscapeKey needs a real pointer.
        const wchar_t* key = V_BSTR(&*name) ? V_BSTR(&*name) : L"";
        // The path's fixed part has 22 characters, so an escaped key may have at most 237: 237 +
        // 22 = 259, and the terminator fills the buffer. The class name in this literal must stay
        // as long as kClassName. The check has to come before swprintf_s, which treats an overflow
        // as an invalid parameter.
        constexpr size_t kFormatLength = sizeof(L"VELMHW.InstanceName=\"\"") / sizeof(wchar_t) - 1;
        if (!Checked((EscapeKey(key, escaped) && wcslen(escaped) + kFormatLength < kPathBuffer) ||
                         Fail(VELM_WMI_STATUS_NO_INTERFACE),
                     L"[VELMWMIManager] [OpenWMI] instance name too long."))
            return false;
        swprintf_s(path, kPathBuffer, L"%ls.InstanceName=\"%ls\"", kClassName, escaped);
    }
    objectPath = BstrHolder(path);  // frees a path of an earlier attempt

    BstrHolder className(kClassName);
    // Asking by class name gives the definition, not an instance. GetMethod reads signatures from
    // it, while ExecMethod uses the instance path.
    if (!Succeeded(services->GetObject(className.Get(), 0, nullptr, hwClass.Put(), nullptr),
                   VELM_WMI_STATUS_NO_INTERFACE))
        return false;
    if (!hwClass) return Fail(VELM_WMI_STATUS_NO_INTERFACE);

    BstrHolder probed(probedMethod);
    Core::ComPtr<IWbemClassObject> inSignature;
    // Looks the method up in the definition without running it, so the firmware is not called. A
    // class that lacks the method fails here and not at the first operation.
    if (!Checked(Succeeded(GetMethod(probed.Get(), inSignature.Put()), VELM_WMI_STATUS_NO_INTERFACE),
                 L"[VELMWMIManager] [OpenWMI] GetMethod failed."))
        return false;
    Log(L"[VELMWMIManager] [OpenWMI] successfully.");
    return true;
}
