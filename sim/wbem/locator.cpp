// The objects of a WMI connection to root\WMI: class factory, locator,
// services and the enumerator of VELMHW instances; and the DLL's COM entry.
#include "control/steering.h"
#include "wbem/class_object.h"
#include "wbem/com_resources.h"
#include "wbem/names.h"

#include <windows.h>

#include <objbase.h>
#include <wbemcli.h>

namespace velmsim {

// Simulates, inside the process, the chain of COM objects behind a WMI connection.
// DllGetClassObject hands out the static factory, the factory makes a Locator, ConnectServer makes
// a Services, and Services gives out the enumerator, class objects and method results. An
// ExecMethod call is checked against its path, method and in-parameters, then run on the register
// model under that model's lock, and answered with a new out-parameter object. The simulated steps
// first report themselves to Received, whose Fault can make them fail with a chosen HRESULT or
// succeed without delivering an object. The counter defined here is shared by the objects of all
// connections.
std::atomic<long> detail::live{0};

// The count is read once from an atomic, so it is a snapshot that another thread may change right
// after.
long LiveObjects()
{
    return detail::live;
}

namespace {

constexpr wchar_t kNamespace[] = L"root\\WMI";
constexpr wchar_t kLocalPrefix[] = L"\\\\.\\";

// Accepts the namespace with or without the local-machine prefix, in either case of letters:
// \\.\ROOT\wmi loses its first four characters and ROOT\wmi then matches. A name that is just the
// prefix is not shortened, because the size must be greater, and it fails the final comparison.
// Backslashes are compared literally, so a path with forward slashes does not match.
bool IsOurNamespace(std::wstring_view name)
{
    std::wstring_view local(kLocalPrefix);
    if (name.size() > local.size() && SameName(name.substr(0, local.size()), local)) name.remove_prefix(local.size());
    return SameName(name, kNamespace);
}

// Firmware cost: spins without holding any lock, so concurrent calls overlap.
void SpendFirmwareTime(unsigned microseconds)
{
    // With no cost configured the call returns without giving up its time slice.
    if (microseconds == 0) return;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // Multiplying before dividing keeps the fraction of a second: at 10,000,000 ticks per second,
    // 250 microseconds give 2,500 ticks, while dividing first would round to whole units too
    // early.
    const LONGLONG ticks = frequency.QuadPart * microseconds / 1000000;
    do {
        // Yielding lets other ready threads run during the wait. The limit is elapsed time, not
        // processor time, and the loop body runs at least once.
        SwitchToThread();
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
}

// Gives the APTTYPE of the calling thread as a number, or -1 when COM cannot tell, for instance on
// a thread that has not initialised COM.
int CallerApartment()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? int(type) : -1;
}

void RecordExec(std::wstring_view method, std::wstring_view path, const WbemObject* in)
{
    // Method and path are cut to kMaxRecordChars separately, so an oversized request cannot make
    // the record grow without limit.
    ExecRecord r{std::wstring(method.substr(0, kMaxRecordChars)), std::wstring(path.substr(0, kMaxRecordChars)),
                 GetCurrentThreadId(), CallerApartment()};
    // The log of the puts gets just the room the text has left, and is cut there. A call without a
    // usable in-parameter object is still recorded, without this part.
    if (in) r.text.append(std::wstring_view(in->putLog()).substr(0, kMaxRecordChars - r.text.size()));
    Record(std::move(r));
}

// Object, method and in-parameters of an ExecMethod, checked in the order WMI resolves them.
HRESULT CheckExec(std::wstring_view path, const FirmwareMethod* method, WbemObject* in)
{
    // A path that yields no key is malformed, while a well-formed path to a different instance is
    // merely not found. Callers can tell the two apart by the HRESULT.
    std::optional<std::wstring> key = InstanceKeyOf(path);
    if (!key) return WBEM_E_INVALID_OBJECT_PATH;
    if (*key != InstanceName()) return WBEM_E_NOT_FOUND;
    if (!method) return WBEM_E_INVALID_METHOD;
    // The object must have been made for this very table row, as the pointers are compared.
    // In-parameters spawned for one method are therefore refused by another, even if their names
    // and types agree.
    if (!in || in->kind() != ObjectKind::InParameters || in->method() != method)
        return WBEM_E_INVALID_METHOD_PARAMETERS;
    // Handlers index the in-parameters without testing them, so an unset one has to be stopped
    // here.
    for (const Property& p : in->properties())
        if (!p.IsSet()) return WBEM_E_INVALID_METHOD_PARAMETERS;
    return S_OK;
}

// A write to a board kept in a state file is durable or it fails.
HRESULT RunOnModel(const FirmwareMethod& method, MethodCall& call)
{
    // The lock is held until the return, so the usability check, the handler and the commit form
    // one step that no other call can split.
    LockedModel model;
    // Durability is tested before the handler runs, so a write that could not be kept fails
    // without touching a register. Reads need just a usable model.
    if (!model.Usable() || (method.Writes() && !model.Durable())) return WBEM_E_FAILED;
    if (!method.run(*model, call)) return WBEM_E_INVALID_PARAMETER;
    // A read skips the commit since it changes nothing that must be kept. A write reports success
    // only after its commit has succeeded.
    if (method.Writes() && !model.Commit()) return WBEM_E_FAILED;
    return S_OK;
}

// Replaces the answer after the firmware method has run, so the registers are still read and the
// call is still recorded as usual. Methods without a DataArray out-parameter, such as the writes,
// pass through unchanged, and so does everything while no override is set.
void ApplyDataArrayOverride(WbemObject& out)
{
    Property* dataArray = out.property(L"DataArray");
    if (!dataArray) return;
    if (std::optional<std::wstring> text = DataArrayOverride()) dataArray->SetText(Bstr(*text));
}

// Enumerates exactly one instance. The position is moved by an atomic exchange, so of several
// threads calling Next or Skip at once just one finds the instance unread.
class InstanceEnum final : public ComObject<InstanceEnum, IEnumWbemClassObject> {
public:
    explicit InstanceEnum(ULONG position = 0) : position_(position) {}

    void* Find(REFIID riid)
    {
        return IsEqualIID(riid, IID_IEnumWbemClassObject) ? static_cast<IEnumWbemClassObject*>(this) : nullptr;
    }

    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(LONG, ULONG uCount, IWbemClassObject** apObjects, ULONG* puReturned) override
    {
        // Cleared ahead of the fault and argument checks, so a failed call also reports zero
        // objects.
        if (puReturned) *puReturned = 0;
        std::optional<Fault> fault = Received(VELMSIM_NEXT, {});
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        if (!apObjects || !puReturned) return WBEM_E_INVALID_PARAMETER;
        // The order of the tests matters: an injected empty result or a count of zero ends the
        // condition before the exchange, and the instance stays available for a later call. Once
        // the exchange has run, later calls get WBEM_S_FALSE until Reset.
        if (IsMode(fault, VELMSIM_EMPTY) || uCount == 0 || position_.exchange(1) != 0) return WBEM_S_FALSE;
        apObjects[0] = WbemObject::NewInstance(InstanceName());
        *puReturned = 1;
        // Fewer objects than asked for is WBEM_S_FALSE, even though one was delivered: Next for 2
        // on a fresh enumerator returns one object, a count of 1 and WBEM_S_FALSE.
        return uCount == 1 ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject** ppEnum) override
    {
        if (!ppEnum) return WBEM_E_INVALID_PARAMETER;
        *ppEnum = new InstanceEnum(position_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG nCount) override
    {
        if (nCount == 0) return S_OK;
        // The exchange comes first in the condition so that it happens for any nonzero count:
        // Skip(5) on a fresh enumerator moves to the end and returns WBEM_S_FALSE, and Skip(1)
        // does the same move with WBEM_S_NO_ERROR.
        return position_.exchange(1) == 0 && nCount == 1 ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

private:
    std::atomic<ULONG> position_;  // instances already returned: 0 or 1
};

// A connection to the namespace. It holds no registers itself, just the security blanket, so
// several connections work on the same model.
class Services final : public ComObject<Services, IWbemServices, IClientSecurity> {
public:
    void* Find(REFIID riid)
    {
        if (IsEqualIID(riid, IID_IWbemServices)) return static_cast<IWbemServices*>(this);
        if (IsEqualIID(riid, IID_IClientSecurity)) return static_cast<IClientSecurity*>(this);
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // Asking for the security interface is a step that can be made to fail, so it is reported
        // before the base class answers. Queries for other interfaces go straight to the base
        // class, which a fault on this step does not affect.
        if (ppv && IsEqualIID(riid, IID_IClientSecurity)) {
            std::optional<Fault> fault = Received(VELMSIM_QUERY_CLIENT_SECURITY, {});
            if (IsMode(fault, VELMSIM_FAIL)) {
                *ppv = nullptr;
                return fault->hr;
            }
        }
        return ComObject::QueryInterface(riid, ppv);
    }

    // IClientSecurity: an in-process object has no proxy; the blanket is only kept.
    HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD* pAuthnSvc, DWORD* pAuthzSvc, OLECHAR** pServerPrincName,
                                           DWORD* pAuthnLevel, DWORD* pImpLevel, void** pAuthInfo,
                                           DWORD* pCapabilites) override
    {
        // Callers may pass null for the values they do not want, and those are skipped.
        auto give = [](auto* out, auto value) {
            if (out) *out = value;
        };
        give(pAuthnSvc, authnService_.load());
        give(pAuthzSvc, authzService_.load());
        // SetBlanket discards the principal name and the authentication identity, so null is
        // reported for both whatever was set.
        give(pServerPrincName, static_cast<OLECHAR*>(nullptr));
        give(pAuthnLevel, authnLevel_.load());
        give(pImpLevel, impLevel_.load());
        give(pAuthInfo, static_cast<void*>(nullptr));
        give(pCapabilites, capabilities_.load());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD dwAuthnSvc, DWORD dwAuthzSvc, OLECHAR*, DWORD dwAuthnLevel,
                                         DWORD dwImpLevel, void*, DWORD dwCapabilities) override
    {
        std::optional<Fault> fault = Received(VELMSIM_SET_BLANKET, {});
        // A failed call leaves before the first store, and QueryBlanket goes on reporting the
        // previous blanket.
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        authnService_ = dwAuthnSvc;
        authzService_ = dwAuthzSvc;
        authnLevel_ = dwAuthnLevel;
        impLevel_ = dwImpLevel;
        capabilities_ = dwCapabilities;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyProxy(IUnknown* pProxy, IUnknown** ppCopy) override
    {
        if (!pProxy || !ppCopy) return E_INVALIDARG;
        // The copy is the same object with one more reference, so a blanket set through the copy
        // also shows on the original.
        pProxy->AddRef();
        *ppCopy = pProxy;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateInstanceEnum(const BSTR strFilter, LONG, IWbemContext*,
                                                 IEnumWbemClassObject** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        // Reported before the arguments are checked, so a call with a wrong class name or a null
        // out-pointer is seen as well, and an injected failure wins over the argument errors.
        std::optional<Fault> fault = Received(VELMSIM_CREATE_INSTANCE_ENUM, ViewOf(strFilter));
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        if (!ppEnum) return WBEM_E_INVALID_PARAMETER;
        if (!SameName(ViewOf(strFilter), kClassName)) return WBEM_E_INVALID_CLASS;
        // In the empty mode the call succeeds while the out-pointer stays null, so callers must
        // test the pointer as well as the HRESULT.
        if (!IsMode(fault, VELMSIM_EMPTY)) *ppEnum = new InstanceEnum;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetObject(const BSTR strObjectPath, LONG, IWbemContext*, IWbemClassObject** ppObject,
                                        IWbemCallResult** ppCallResult) override
    {
        if (ppObject) *ppObject = nullptr;
        if (ppCallResult) *ppCallResult = nullptr;
        std::wstring_view path = ViewOf(strObjectPath);
        std::optional<Fault> fault = Received(VELMSIM_GET_OBJECT, path);
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        if (!ppObject) return WBEM_E_INVALID_PARAMETER;
        // The bare class name asks for the class definition, and any other text is taken as an
        // instance path.
        if (SameName(path, kClassName)) {
            if (!IsMode(fault, VELMSIM_EMPTY)) *ppObject = WbemObject::NewClassDefinition();
            return S_OK;
        }
        std::optional<std::wstring> key = InstanceKeyOf(path);
        // A malformed path and an unknown key give the same error here, whereas ExecMethod tells
        // them apart.
        if (!key || *key != InstanceName()) return WBEM_E_NOT_FOUND;
        if (!IsMode(fault, VELMSIM_EMPTY)) *ppObject = WbemObject::NewInstance(*key);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ExecMethod(const BSTR strObjectPath, const BSTR strMethodName, LONG, IWbemContext*,
                                         IWbemClassObject* pInParams, IWbemClassObject** ppOutParams,
                                         IWbemCallResult** ppCallResult) override
    {
        if (ppOutParams) *ppOutParams = nullptr;
        if (ppCallResult) *ppCallResult = nullptr;
        std::wstring_view methodName = ViewOf(strMethodName);
        // A foreign or missing object is not rejected yet: the recorder copes with null, and
        // CheckExec turns it into an HRESULT later.
        WbemObject* in = WbemObject::From(pInParams);
        // Recording precedes the fault, so calls that are made to fail, or that fail their checks,
        // still appear among the records.
        if (Recording()) RecordExec(methodName, ViewOf(strObjectPath), in);
        std::optional<Fault> fault = Received(VELMSIM_EXEC_METHOD, methodName);
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        const FirmwareMethod* method = FindMethod(methodName);
        if (HRESULT hr = CheckExec(ViewOf(strObjectPath), method, in); FAILED(hr)) return hr;

        // Refused calls cost no firmware time, as the checks come first. The wait also lies before
        // the model is locked, which lets the waits of parallel calls overlap.
        SpendFirmwareTime(ExecDelayMicroseconds());
        // The reference owns the result until it is released to the caller, so the early returns
        // below drop it.
        ComRef<WbemObject> out(new WbemObject(ObjectKind::OutParameters, method, method->out));
        // The call keeps views into the property lists of both objects, so both must outlive it.
        // The handler's answers land directly in the out-parameter object.
        MethodCall call(in->properties(), out->properties());
        if (HRESULT hr = RunOnModel(*method, call); FAILED(hr)) return hr;
        ApplyDataArrayOverride(*out.Get());
        // The method has already run here. If the caller wants no result, or the empty mode
        // withholds it, the object is dropped but a write keeps its effect.
        if (ppOutParams && !IsMode(fault, VELMSIM_EMPTY)) *ppOutParams = out.release();
        return S_OK;
    }

    // Not used by the library.
    HRESULT STDMETHODCALLTYPE OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**,
                                            IWbemCallResult**) override
    {
        // The unsupported calls from here on do not report to Received and leave their
        // out-pointers unwritten.
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CancelAsyncCall(IWbemObjectSink*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE QueryObjectSink(LONG, IWbemObjectSink**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetObjectAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteInstanceAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*,
                                                    IEnumWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*,
                                                         IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*,
                                              IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }

private:
    // These are the values QueryBlanket reports until SetBlanket succeeds for the first time.
    std::atomic<DWORD> authnService_{RPC_C_AUTHN_WINNT};
    std::atomic<DWORD> authzService_{RPC_C_AUTHZ_NONE};
    std::atomic<DWORD> authnLevel_{RPC_C_AUTHN_LEVEL_DEFAULT};
    std::atomic<DWORD> impLevel_{RPC_C_IMP_LEVEL_DEFAULT};
    std::atomic<DWORD> capabilities_{EOAC_NONE};
};

class Locator final : public ComObject<Locator, IWbemLocator> {
public:
    void* Find(REFIID riid) { return IsEqualIID(riid, IID_IWbemLocator) ? static_cast<IWbemLocator*>(this) : nullptr; }

    // User, password, locale, flags, authority and context are ignored: whether a connection
    // succeeds depends on the fault and the namespace. Each success makes a new Services with its
    // own blanket.
    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR strNetworkResource, const BSTR, const BSTR, const BSTR, LONG,
                                            const BSTR, IWbemContext*, IWbemServices** ppNamespace) override
    {
        if (ppNamespace) *ppNamespace = nullptr;
        std::optional<Fault> fault = Received(VELMSIM_CONNECT_SERVER, ViewOf(strNetworkResource));
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        if (!ppNamespace) return WBEM_E_INVALID_PARAMETER;
        if (!IsOurNamespace(ViewOf(strNetworkResource))) return WBEM_E_INVALID_NAMESPACE;
        if (!IsMode(fault, VELMSIM_EMPTY)) *ppNamespace = new Services;
        return S_OK;
    }
};

// Static and outside the live count: it lives as long as the DLL.
class LocatorFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The constants tell the caller that references remain, and nothing is ever deleted through
    // them.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        std::optional<Fault> fault = Received(VELMSIM_CREATE_LOCATOR, {});
        if (IsMode(fault, VELMSIM_FAIL)) return fault->hr;
        // Success with a null pointer, which lets a host's handling of that combination be
        // exercised.
        if (IsMode(fault, VELMSIM_EMPTY)) return S_OK;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        ComRef<Locator> locator(new Locator);
        // The query adds the caller's reference and the local one goes at the return. If the
        // interface is not supported, the locator is destroyed right here.
        return locator->QueryInterface(riid, ppv);
    }
    // Locking needs no count, because DllCanUnloadNow refuses to unload in any case.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

LocatorFactory locatorFactory;

}  // namespace
}  // namespace velmsim

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The locator's class is the one class served, and the factory then decides on the interface
    // asked for.
    if (!IsEqualCLSID(rclsid, CLSID_WbemLocator)) return CLASS_E_CLASSNOTAVAILABLE;
    return velmsim::locatorFactory.QueryInterface(riid, ppv);
}

// The library keeps WMI objects for the life of the process.
HRESULT WINAPI DllCanUnloadNow(void)
{
    return S_FALSE;
}

BOOL VelmSim_Activate(void)
{
    // The context is created once, and concurrent first callers wait for it. A failure is kept as
    // well, so later calls return FALSE without a new attempt.
    static HANDLE context = [] {
        HMODULE self = nullptr;
        wchar_t path[MAX_PATH];
        // The module is found through the address of this function, since a null module name would
        // give the host's executable instead. The reference count is left alone, so there is
        // nothing to free.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&VelmSim_Activate), &self))
            return INVALID_HANDLE_VALUE;
        DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
        // A length equal to the buffer size means the path was cut, and a manifest name built from
        // it would be wrong.
        if (length == 0 || length == MAX_PATH) return INVALID_HANDLE_VALUE;
        std::wstring manifest(path, length);
        // Keeps the folder and replaces the file name: C:\sim\a.dll becomes
        // C:\sim\velmsim.manifest. Without a separator, npos + 1 wraps to 0 and the whole text is
        // replaced.
        manifest.replace(manifest.find_last_of(L"\\/") + 1, std::wstring::npos, L"velmsim.manifest");
        ACTCTXW request = {};
        request.cbSize = sizeof request;
        request.lpSource = manifest.c_str();
        return CreateActCtxW(&request);
    }();
    // The temporary is destroyed at the end of the statement, so the model is unlocked again
    // before the context is activated.
    velmsim::LockedModel();  // the state file, if any, is read at activation
    ULONG_PTR cookie;
    // Creation happens once but activation happens on every call, because it applies to the
    // calling thread. The cookie is not kept, so the context stays active on that thread.
    return context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &cookie);
}

}  // extern "C"
