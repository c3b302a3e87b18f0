// Bursts: many registers of one device in one firmware call, the request
// and the result each one hexadecimal text.
#include "operations/burst_rows.h"
#include "operations/manager.h"
#include "operations/method_call.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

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
bool ExecuteBurst(const WMIConnection& connection, const BurstOperation& operation, BstrHolder request,
                  BstrHolder* result)
{
    MethodCall call(connection, operation.method);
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
    return ExecuteBurst(connection, kBurstReadHwm, std::move(request), &result);
}
bool VELMWMIManager::burst_write_hwm(BstrHolder request)
{
    return ExecuteBurst(connection, kBurstWriteHwm, std::move(request), nullptr);
}
bool VELMWMIManager::BurstReadEC(BstrHolder request, BstrHolder& result)
{
    return ExecuteBurst(connection, kBurstReadEC, std::move(request), &result);
}
bool VELMWMIManager::BurstWriteEC(BstrHolder request)
{
    return ExecuteBurst(connection, kBurstWriteEC, std::move(request), nullptr);
}
bool VELMWMIManager::BurstReadSIO(BstrHolder request, BstrHolder& result)
{
    return ExecuteBurst(connection, kBurstReadSIO, std::move(request), &result);
}
bool VELMWMIManager::BurstWriteSIO(BstrHolder request)
{
    return ExecuteBurst(connection, kBurstWriteSIO, std::move(request), nullptr);
}
