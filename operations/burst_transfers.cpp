// Bursts: many registers of one device in one firmware call, the request
// and the result each one hexadecimal text.
#include "operations/method_call.h"
#include "operations/operation_tables.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"
#include "wmi/manager.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr BurstOperation kBurstReadHwm{
    L"tova_hw_fun23", L"BankIndexArray", L"[VELMWMIManager] [burst_read_hwm] ExecMethod successfully.",
    L"[VELMWMIManager] [burst_read_hwm] ExecMethod failed.", L"[VELMWMIManager] [burst_read_hwm] params:",
    L"[VELMWMIManager] [burst_read_hwm] results:"};
constexpr BurstOperation kBurstWriteHwm{
    L"tova_hw_fun24", L"BankIndexDataArray", L"[VELMWMIManager] [burst_write_hwm] ExecMethod successfully.",
    L"[VELMWMIManager] [burst_write_hwm] ExecMethod failed.", L"[VELMWMIManager] [burst_write_hwm] params:",
    nullptr};
constexpr BurstOperation kBurstReadEC{L"tova_hw_fun25", L"BankIndexArray",
                                      L"[VELMWMIManager] [BurstReadEC] ExecMethod Successful.",
                                      L"[VELMWMIManager] [BurstReadEC] ExecMethod failed.", nullptr, nullptr};
constexpr BurstOperation kBurstWriteEC{L"tova_hw_fun26", L"BankIndexDataArray",
                                       L"[VELMWMIManager] [BurstWriteEC] ExecMethod Successful.",
                                       L"[VELMWMIManager] [BurstWriteEC] ExecMethod failed.", nullptr, nullptr};
constexpr BurstOperation kBurstReadSIO{L"tova_hw_fun46", L"LdnIndexArray",
                                       L"[VELMWMIManager] [BurstReadSIO] ExecMethod Successful.",
                                       L"[VELMWMIManager] [BurstReadSIO] ExecMethod failed.", nullptr, nullptr};
constexpr BurstOperation kBurstWriteSIO{L"tova_hw_fun47", L"LdnIndexDataArray",
                                        L"[VELMWMIManager] [BurstWriteSIO] ExecMethod Successful.",
                                        L"[VELMWMIManager] [BurstWriteSIO] ExecMethod failed.", nullptr, nullptr};

// A line of a prefix and a whole burst text: the one copy of a text a burst
// makes, and only for the hardware monitor's lines.
void LogText(const wchar_t* prefix, std::wstring_view text)
{
    std::wstring line(prefix);
    line += text;
    Log(line);
}

// The DataArray text of the out-parameters, handed over without a copy.
bool TakeDataArray(IWbemClassObject* outParams, BstrHolder& result)
{
    if (!outParams) return false;
    VariantHolder data;
    if (outParams->Get(L"DataArray", 0, data.Out(), nullptr, nullptr) != S_OK || V_VT(&*data) != VT_BSTR) return false;
    result = data.TakeText();
    return true;
}

// The one call sequence of every burst; result null for a write.
bool ExecuteBurst(const VELMWMIManager& manager, const BurstOperation& operation, BstrHolder request,
                  BstrHolder* result)
{
    MethodCall call(manager, operation.method);
    if (operation.paramsLine) LogText(operation.paramsLine, request.View());
    if (!call.Open()) return false;
    {
        VariantHolder value;
        value.SetText(std::move(request));
        // The call's in-parameter object keeps a copy; ours goes at once.
        if (!call.Put(operation.inParam, value, CIM_STRING)) return false;
    }

    Core::ComPtr<IWbemClassObject> outParams;
    const HRESULT executed = call.Execute(outParams.Put());
    // A large burst need not hold its request beside its result.
    call.ReleaseInParameters();
    if (FAILED(executed)) {
        Log(operation.failureLine);
        return false;
    }
    Log(operation.successLine);
    if (!result) return true;

    // A read succeeds only with a DataArray text in hand.
    const bool read = TakeDataArray(outParams.Get(), *result);
    outParams.Release();
    if (operation.resultsLine) LogText(operation.resultsLine, read ? result->View() : std::wstring_view());
    return read;
}

}  // namespace

bool VELMWMIManager::burst_read_hwm(BstrHolder request, BstrHolder& result)
{
    return ExecuteBurst(*this, kBurstReadHwm, std::move(request), &result);
}
bool VELMWMIManager::burst_write_hwm(BstrHolder request)
{
    return ExecuteBurst(*this, kBurstWriteHwm, std::move(request), nullptr);
}
bool VELMWMIManager::BurstReadEC(BstrHolder request, BstrHolder& result)
{
    return ExecuteBurst(*this, kBurstReadEC, std::move(request), &result);
}
bool VELMWMIManager::BurstWriteEC(BstrHolder request)
{
    return ExecuteBurst(*this, kBurstWriteEC, std::move(request), nullptr);
}
bool VELMWMIManager::BurstReadSIO(BstrHolder request, BstrHolder& result)
{
    return ExecuteBurst(*this, kBurstReadSIO, std::move(request), &result);
}
bool VELMWMIManager::BurstWriteSIO(BstrHolder request)
{
    return ExecuteBurst(*this, kBurstWriteSIO, std::move(request), nullptr);
}
