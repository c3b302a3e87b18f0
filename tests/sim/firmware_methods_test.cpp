// The simulated firmware against the library's operation list: a method for
// every row with the row's parameters and types, and faults taken by the
// name of every export that calls it.
#include "operations/operation_list.h"
#include "sim/firmware_client.h"

#include <string_view>

namespace {

class FirmwareMethods : public ConnectedFirmware {};

CIMTYPE CimTypeOf(const ParamView& param)
{
    switch (param.bytes) {
    case 1:
        return CIM_UINT8;
    case 2:
        return CIM_UINT16;
    case 4:
        return CIM_UINT32;
    default:
        return CIM_STRING;  // a burst's text
    }
}

std::wstring Wide(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// The faults of a row's method go by the names of the exports that call it.
std::vector<std::wstring> ExportNamesOf(const OperationView& row)
{
    std::vector<std::wstring> names{Wide(row.exportName)};
    if (row.threadedOrdinal) names.push_back(Wide(row.exportName) + L"_thread");
    return names;
}

// Where a signature lacks a parameter of the row, or has it of another type.
std::string ParameterFaults(IWbemClassObject* signature, const ParamView* params, size_t count)
{
    std::string faults;
    for (size_t i = 0; i < count; ++i) {
        CIMTYPE type = CIM_EMPTY;
        Variant value;
        if (!signature || FAILED(signature->Get(params[i].name, 0, &value, &type, nullptr)))
            faults += " " + Narrow(params[i].name) + " missing;";
        else if (type != CimTypeOf(params[i]))
            faults += " " + Narrow(params[i].name) + " of type " + std::to_string(type) + ";";
    }
    return faults;
}

// A call that sets exactly the row's in-parameters (1 for a number, an empty
// burst): the firmware may refuse the values, never the parameters.
Call CallOf(const OperationView& row)
{
    Call call{row.method, {}};
    for (size_t i = 0; i < row.inCount; ++i)
        call.args.push_back({row.in[i].name, CimTypeOf(row.in[i]), row.in[i].bytes ? L"1" : L""});
    return call;
}

TEST_F(FirmwareMethods, HaveEveryRowOfTheOperationListWithItsParameters)
{
    for (const OperationView& row : kOperations) {
        ComRef<IWbemClassObject> in, out;
        ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(row.method, 0, in.Put(), out.Put()))
            << row.exportName << ": no method " << Narrow(row.method);
        EXPECT_EQ(ParameterFaults(in.Get(), row.in.data(), row.inCount), "") << row.exportName << " in";
        EXPECT_EQ(ParameterFaults(out.Get(), row.out.data(), row.outCount), "") << row.exportName << " out";
        EXPECT_NE(Exec(c, CallOf(row)).hr, Wbem(WBEM_E_INVALID_METHOD_PARAMETERS))
            << row.exportName << ": the firmware wants parameters the row does not have";
    }
}

TEST_F(FirmwareMethods, TakeFaultsByTheNameOfEveryExportThatCallsThem)
{
    for (const OperationView& row : kOperations) {
        for (const std::wstring& name : ExportNamesOf(row)) {
            ASSERT_TRUE(VelmSim_Inject(VELMSIM_GET_METHOD, name.c_str(), VELMSIM_FAIL, E_ACCESSDENIED, 1))
                << Narrow(name) << " is not a fault name";
            ComRef<IWbemClassObject> in;
            EXPECT_EQ(c.hwClass->GetMethod(row.method, 0, in.Put(), nullptr), E_ACCESSDENIED)
                << "a fault named " << Narrow(name) << " misses " << Narrow(row.method);
            VelmSim_ClearFaults();
        }
        if (!row.threadedOrdinal) {
            const std::wstring twin = Wide(row.exportName) + L"_thread";
            EXPECT_FALSE(VelmSim_Inject(VELMSIM_GET_METHOD, twin.c_str(), VELMSIM_FAIL, E_ACCESSDENIED, 1))
                << Narrow(twin) << " names no export";
            VelmSim_ClearFaults();
        }
    }
}

}  // namespace
