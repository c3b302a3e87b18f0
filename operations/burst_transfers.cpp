// Bursts: many registers of one device in one firmware call, the request
// and the result each one hexadecimal text.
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
    Log(line.c_str());
}

// The DataArray text of the out-parameters, handed over without a copy.
bool TakeDataArray(IWbemClassObject* outParams, BstrHolder& result)
{
    if (!outParams) return Fail(VELM_WMI_STATUS_BAD_OUTPUT);
    VariantHolder data;
    const HRESULT got = outParams->Get(kBurstResultParam, 0, data.Out(), nullptr, nullptr);
    if (got != S_OK || V_VT(&*data) != VT_BSTR) return Fail(VELM_WMI_STATUS_BAD_OUTPUT, got);
    result = data.TakeText();
    return true;
}

}  // namespace

// The one round trip of every burst: the columns encoded, the call made and,
// for a read (received not null), the answer decoded into received, which
// is touched only when every value came back.
template <class Data>
bool VELMWMIManager::CallBurst(const BurstOperation<Data>& row, std::initializer_list<const uint8_t*> columns,
                               uint32_t count, uint8_t* received) const
{
    BstrHolder request = EncodeRequest(count, columns);
    MethodCall call(connection, row.method);
    if (row.paramsLine) LogText(row.paramsLine, request.View());
    if (!call.Open()) return false;
    {
        VariantHolder value;
        value.SetText(std::move(request));
        // The call's in-parameter object keeps a copy; ours goes at once.
        if (!call.PutParam(row.inParam, value, CIM_STRING)) return false;
    }

    Core::ComPtr<IWbemClassObject> outParams;
    const HRESULT executed = call.Execute(outParams.Put());
    // A large burst need not hold its request beside its result.
    call.ReleaseInParameters();
    if (!Checked(SUCCEEDED(executed), row.failureLine)) return false;
    Log(row.successLine);
    if (!received) return true;

    BstrHolder result;
    const bool read = TakeDataArray(outParams.Get(), result);
    outParams.Release();
    if (row.resultsLine) LogText(row.resultsLine, result.View());
    return read && DecodeResult(result.View(), count, received);
}

template bool VELMWMIManager::CallBurst(const BurstRead&, std::initializer_list<const uint8_t*>, uint32_t,
                                        uint8_t*) const;
template bool VELMWMIManager::CallBurst(const BurstWrite&, std::initializer_list<const uint8_t*>, uint32_t,
                                        uint8_t*) const;
