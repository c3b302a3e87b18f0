// Bursts: many registers of one device in one firmware call, the elements
// packed into a hexadecimal text.
#include "exports/accessor.h"
#include "operations/operation_tables.h"
#include "wmi/core.h"
#include "wmi/holders.h"
#include "wmi/log.h"
#include "wmi/manager.h"

#include <cwchar>
#include <initializer_list>
#include <stdexcept>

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

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

// Element i is the i-th byte of each column, two lower-case digits a byte.
std::wstring EncodeElements(uint32_t count, std::initializer_list<const uint8_t*> columns)
{
    const size_t digitsPerElement = 2 * columns.size();
    std::wstring text;
    if (count > text.max_size() / digitsPerElement) throw std::length_error("burst request too long");
    text.resize(count * digitsPerElement);
    wchar_t* out = text.data();
    for (uint32_t i = 0; i < count; ++i) {
        for (const uint8_t* column : columns) {
            *out++ = kHexDigits[column[i] >> 4];
            *out++ = kHexDigits[column[i] & 0xF];
        }
    }
    return text;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// One two-character piece, converted on its own as wcstol with base 16 does.
uint8_t DecodePiece(wchar_t first, wchar_t second)
{
    const int high = HexDigit(first);
    const int low = HexDigit(second);
    if (high >= 0 && low >= 0) return static_cast<uint8_t>(high << 4 | low);
    const wchar_t piece[3] = {first, second, L'\0'};
    return static_cast<uint8_t>(wcstol(piece, nullptr, 16));
}

}  // namespace

bool VELMWMIManager::ExecuteBurst(const BurstOperation& operation, const std::wstring& request,
                                  std::wstring* result)
{
    BstrHolder method(operation.method);
    if (operation.paramsLine) Log(operation.paramsLine + request);

    Core::ComPtr<IWbemClassObject> inSignature;
    if (FAILED(hwClass->GetMethod(method.Get(), 0, inSignature.Put(), nullptr))) return false;
    Core::ComPtr<IWbemClassObject> inParams;
    if (FAILED(inSignature->SpawnInstance(0, inParams.Put()))) return false;
    VariantHolder value;
    value.SetText(request);
    if (FAILED(inParams->Put(operation.inParam, 0, value.Get(), CIM_STRING))) return false;

    Core::ComPtr<IWbemClassObject> outParams;
    const HRESULT executed =
        services->ExecMethod(objectPath, method.Get(), 0, nullptr, inParams.Get(), outParams.Put(), nullptr);
    // The request text is done with: a large burst need not hold it beside its result.
    value.Clear();
    inParams.Release();
    if (FAILED(executed)) {
        Log(operation.failureLine);
        return false;
    }
    Log(operation.successLine);
    if (!result) return true;

    // A read succeeds only with a DataArray text in hand.
    bool read = false;
    if (outParams) {
        VariantHolder data;
        if (outParams->Get(L"DataArray", 0, data.Get(), nullptr, nullptr) == S_OK && V_VT(&*data) == VT_BSTR) {
            result->assign(V_BSTR(&*data), SysStringLen(V_BSTR(&*data)));
            read = true;
        }
    }
    if (operation.resultsLine) Log(operation.resultsLine + *result);
    return read;
}

bool VELMWMIManager::burst_read_hwm(const std::wstring& request, std::wstring& result)
{
    return ExecuteBurst(kBurstReadHwm, request, &result);
}
bool VELMWMIManager::burst_write_hwm(const std::wstring& request) { return ExecuteBurst(kBurstWriteHwm, request, nullptr); }
bool VELMWMIManager::BurstReadEC(const std::wstring& request, std::wstring& result)
{
    return ExecuteBurst(kBurstReadEC, request, &result);
}
bool VELMWMIManager::BurstWriteEC(const std::wstring& request) { return ExecuteBurst(kBurstWriteEC, request, nullptr); }
bool VELMWMIManager::BurstReadSIO(const std::wstring& request, std::wstring& result)
{
    return ExecuteBurst(kBurstReadSIO, request, &result);
}
bool VELMWMIManager::BurstWriteSIO(const std::wstring& request) { return ExecuteBurst(kBurstWriteSIO, request, nullptr); }

bool WMIAccessor::ReadBurst(BurstRead operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                            uint8_t* data)
{
    if (!EnsureConnected()) return false;
    const std::wstring request = EncodeElements(count, {first, second});
    std::wstring result;
    // A text too short for every element leaves the caller's array as it was.
    if (!(manager->*operation)(request, result) || result.size() / 2 < count) return false;
    for (uint32_t i = 0; i < count; ++i) data[i] = DecodePiece(result[2 * size_t(i)], result[2 * size_t(i) + 1]);
    return true;
}

bool WMIAccessor::WriteBurst(BurstWrite operation, const uint8_t* first, const uint8_t* second, uint32_t count,
                             const uint8_t* data)
{
    if (!EnsureConnected()) return false;
    return (manager->*operation)(EncodeElements(count, {first, second, data}));
}

bool WMIAccessor::ReadHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ReadBurst(&VELMWMIManager::burst_read_hwm, banks, indexes, count, data);
}
bool WMIAccessor::WriteHwmBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return WriteBurst(&VELMWMIManager::burst_write_hwm, banks, indexes, count, data);
}
bool WMIAccessor::ReadEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ReadBurst(&VELMWMIManager::BurstReadEC, banks, indexes, count, data);
}
bool WMIAccessor::WriteEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return WriteBurst(&VELMWMIManager::BurstWriteEC, banks, indexes, count, data);
}
bool WMIAccessor::ReadSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, uint8_t* data)
{
    return ReadBurst(&VELMWMIManager::BurstReadSIO, ldns, indexes, count, data);
}
bool WMIAccessor::WriteSioBurst(const uint8_t* ldns, const uint8_t* indexes, uint32_t count, const uint8_t* data)
{
    return WriteBurst(&VELMWMIManager::BurstWriteSIO, ldns, indexes, count, data);
}
