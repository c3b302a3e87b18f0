// Bursts: many registers of one device in one firmware call, the request
// and the result each one hexadecimal text.
#include "operations/burst_rows.h"
#include "operations/hex_text.h"
#include "operations/manager.h"
#include "operations/method_call.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"

#include <initializer_list>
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
    if (!outParams) return Fail(VELM_WMI_STATUS_BAD_OUTPUT);
    VariantHolder data;
    const HRESULT got = outParams->Get(L"DataArray", 0, data.Out(), nullptr, nullptr);
    if (got != S_OK || V_VT(&*data) != VT_BSTR) return Fail(VELM_WMI_STATUS_BAD_OUTPUT, got);
    result = data.TakeText();
    return true;
}

// The one round trip of every burst: the columns encoded, the call made and,
// for a read (data not null), the answer decoded into data, which is touched
// only when every value came back.
bool ExecuteBurst(const WMIConnection& connection, const BurstOperation& operation,
                  std::initializer_list<const uint8_t*> columns, uint32_t count, uint8_t* data)
{
    BstrHolder request;
    if (!EncodeRequest(count, columns, request)) return false;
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
    if (!Checked(SUCCEEDED(executed), operation.failureLine)) return false;
    Log(operation.successLine);
    if (!data) return true;

    BstrHolder result;
    const bool read = TakeDataArray(outParams.Get(), result);
    outParams.Release();
    if (operation.resultsLine) LogText(operation.resultsLine, result.View());
    return read && DecodeResult(result.View(), count, data);
}

}  // namespace

bool VELMWMIManager::BurstFits(uint32_t count, size_t bytesPerElement)
{
    return FitsBstr(RequestChars(count, bytesPerElement));
}

bool VELMWMIManager::burst_read_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ExecuteBurst(connection, kBurstReadHwm, {banks, indexes}, count, data);
}
bool VELMWMIManager::burst_write_hwm(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ExecuteBurst(connection, kBurstWriteHwm, {banks, indexes, data}, count, nullptr);
}
bool VELMWMIManager::BurstReadEC(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ExecuteBurst(connection, kBurstReadEC, {banks, indexes}, count, data);
}
bool VELMWMIManager::BurstWriteEC(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ExecuteBurst(connection, kBurstWriteEC, {banks, indexes, data}, count, nullptr);
}
bool VELMWMIManager::BurstReadSIO(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ExecuteBurst(connection, kBurstReadSIO, {ldns, indexes}, count, data);
}
bool VELMWMIManager::BurstWriteSIO(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return ExecuteBurst(connection, kBurstWriteSIO, {ldns, indexes, data}, count, nullptr);
}
