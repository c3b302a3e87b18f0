/*
 * Turns the name given for a fault into the name the firmware call itself carries, or refuses it
 * with a reason. ResolveFaultName first settles bad call numbers and null names, then judges the
 * text by the kind of call. For the method calls, a name that FindMethod does not find is looked
 * up as an export through MethodOfExport and its table. The table is constant and nothing is
 * remembered between calls.
 */
#include "control/fault_names.h"

#include "wbem/firmware_methods.h"
#include "wbem/names.h"

#include <string_view>

namespace velmsim {
namespace {

struct ExportMethod {
    const wchar_t* exportName;
    const wchar_t* method;
    bool threaded;  // there is also an export of this name with _thread
};

const ExportMethod kExportMethods[] = {
    {L"read_io_byte", L"tova_hw_fun07", false},    {L"write_io_byte", L"tova_hw_fun08", false},
    {L"read_io_word", L"tova_hw_fun42", false},    {L"write_io_word", L"tova_hw_fun43", false},
    {L"read_io_dword", L"tova_hw_fun44", false},   {L"write_io_dword", L"tova_hw_fun45", false},
    {L"read_index_io", L"tova_hw_fun13", true},    {L"write_index_io", L"tova_hw_fun14", true},
    {L"read_mem", L"tova_hw_fun09", false},        {L"write_mem", L"tova_hw_fun10", false},
    {L"read_pci", L"tova_hw_fun11", false},        {L"write_pci", L"tova_hw_fun12", false},
    {L"read_msr", L"tova_hw_fun15", false},        {L"write_msr", L"tova_hw_fun16", false},
    {L"read_cpuid", L"tova_hw_fun17", false},      {L"read_sio", L"tova_hw_fun19", true},
    {L"write_sio", L"tova_hw_fun20", true},        {L"read_hwm", L"tova_hw_fun21", true},
    {L"write_hwm", L"tova_hw_fun22", true},        {L"burst_read_hwm", L"tova_hw_fun23", true},
    {L"burst_write_hwm", L"tova_hw_fun24", true},  {L"burst_read_ec", L"tova_hw_fun25", true},
    {L"burst_write_ec", L"tova_hw_fun26", true},   {L"read_ec", L"tova_hw_fun28", true},
    {L"write_ec", L"tova_hw_fun29", true},         {L"burst_read_sio", L"tova_hw_fun46", false},
    {L"burst_write_sio", L"tova_hw_fun47", false},
};

constexpr std::wstring_view kThreadSuffix = L"_thread";

// The firmware method an export calls, by the export's name.
const wchar_t* MethodOfExport(std::wstring_view name)
{
    // The strict > keeps a bare "_thread" from being cut to an empty name. "write_ec_thread" is
    // cut to write_ec, whose row is threaded, and gives tova_hw_fun29; "read_mem_thread" is cut to
    // read_mem, whose row is not, and gives null. Export names must match in case.
    const bool threaded = name.size() > kThreadSuffix.size() && name.ends_with(kThreadSuffix);
    const std::wstring_view plain = threaded ? name.substr(0, name.size() - kThreadSuffix.size()) : name;
    for (const ExportMethod& row : kExportMethods)
        if (plain == row.exportName && (!threaded || row.threaded)) return row.method;
    return nullptr;
}

FaultName Refused(std::wstring problem)
{
    return {false, std::nullopt, std::move(problem)};
}

}  // namespace

FaultName ResolveFaultName(VelmSimCall call, const wchar_t* name)
{
    // The number comes from C callers; without this check an unknown one would reach the default
    // case and be accepted.
    if (unsigned(call) >= VELMSIM_CALL_COUNT) return Refused(L"no such call: " + std::to_wstring(unsigned(call)));
    // This stands ahead of the switch so that null is accepted for the calls without a name too.
    if (!name) return {true, std::nullopt, {}};
    const std::wstring text = name;
    switch (call) {
    case VELMSIM_GET_METHOD:
    case VELMSIM_SPAWN_INSTANCE:
    case VELMSIM_EXEC_METHOD:
        if (FindMethod(text)) return {true, text, {}};
        // The method's name is handed back, not the export's, since a received call carries the
        // method's.
        if (const wchar_t* method = MethodOfExport(text)) return {true, std::wstring(method), {}};
        return Refused(L"\"" + text +
                       L"\" is neither an export that calls the firmware (read_ec, burst_read_hwm, ...) "
                       L"nor a firmware method: the fault would match nothing");
    case VELMSIM_PUT:
    case VELMSIM_GET:
        if (IsParameterName(text) || SameName(text, L"InstanceName")) return {true, text, {}};
        return Refused(L"\"" + text +
                       L"\" is neither InstanceName nor a parameter of a firmware method (Data, DataArray, "
                       L"Index, ...): the "
                       L"fault would match nothing");
    case VELMSIM_CREATE_LOCATOR:
    case VELMSIM_QUERY_CLIENT_SECURITY:
    case VELMSIM_SET_BLANKET:
    case VELMSIM_NEXT:
        return Refused(L"this call has no name: inject it with NULL");
    default:
        // The namespace, class or object path asked for: any text.
        return {true, text, {}};
    }
}

}  // namespace velmsim
