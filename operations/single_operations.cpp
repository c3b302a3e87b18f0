// The call sequence of every single-register row of the operation list.
#include "operations/decimal_text.h"
#include "operations/manager.h"
#include "operations/method_call.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"

#include <array>

namespace {

CIMTYPE CimTypeOfWidth(uint8_t bytes)
{
    return bytes == 1 ? CIM_UINT8 : bytes == 2 ? CIM_UINT16 : CIM_UINT32;
}

// The integer value of an out-parameter; false for any non-integer type, so
// that nothing which was not read is passed off as a value.
bool IntegerValue(const VARIANT& value, uint64_t& integer)
{
    switch (V_VT(&value)) {
    case VT_I1:
        integer = static_cast<int64_t>(V_I1(&value));
        return true;
    case VT_UI1:
        integer = V_UI1(&value);
        return true;
    case VT_I2:
        integer = static_cast<int64_t>(V_I2(&value));
        return true;
    case VT_UI2:
        integer = V_UI2(&value);
        return true;
    case VT_I4:
        integer = static_cast<int64_t>(V_I4(&value));
        return true;
    case VT_UI4:
        integer = V_UI4(&value);
        return true;
    case VT_INT:
        integer = static_cast<int64_t>(V_INT(&value));
        return true;
    case VT_UINT:
        integer = V_UINT(&value);
        return true;
    case VT_I8:
        integer = static_cast<uint64_t>(V_I8(&value));
        return true;
    case VT_UI8:
        integer = V_UI8(&value);
        return true;
    default:
        return false;
    }
}

// Gets every out-parameter in order through one VARIANT; true only when
// each came back.
bool TakeOutputs(IWbemClassObject* outParams, const SingleCall& call)
{
    if (!outParams) return Fail(VELM_WMI_STATUS_BAD_OUTPUT);
    bool allRead = true;
    VariantHolder value;
    for (size_t i = 0; i < call.outputs.size(); ++i) {
        uint64_t integer = 0;
        const HRESULT got = outParams->Get(call.outNames[i], 0, value.Out(), nullptr, nullptr);
        if (got == S_OK && IntegerValue(*value, integer))
            call.outputs[i].store(call.outputs[i].at, integer);
        else
            allRead = Fail(VELM_WMI_STATUS_BAD_OUTPUT, got);
    }
    return allRead;
}

}  // namespace

bool VELMWMIManager::CallSingle(const SingleCall& call) const
{
    MethodCall method(connection, call.method);
    std::array<DecimalText, kMaxInParams> texts;
    const size_t inputs = call.inValues.size();
    for (size_t i = 0; i < inputs; ++i) texts[i].Format(call.inValues[i]);
    if (!method.Open()) return false;

    std::array<VariantHolder, kMaxInParams> values;
    for (size_t i = 0; i < inputs; ++i) values[i].SetText(BstrHolder(texts[i].View()));
    bool allPut = true;  // every Put is made, as the firmware tools do
    for (size_t i = 0; i < inputs; ++i)
        allPut &= method.PutParam(call.inNames[i], values[i], CimTypeOfWidth(call.inBytes[i]));
    if (!allPut) return false;

    const bool read = !call.outputs.empty();
    Core::ComPtr<IWbemClassObject> outParams;
    if (!Checked(SUCCEEDED(method.Execute(read ? outParams.Put() : nullptr)), call.failureLine)) return false;
    Log(call.successLine);
    return !read || TakeOutputs(outParams.Get(), call);
}
