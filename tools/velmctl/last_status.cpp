/*
 * Turns the status the library keeps for the calling thread into one printable line: the status
 * name, then the HRESULT if it is not zero, then the library's own text if there is any. A status
 * beyond the name table is printed as its number.
 */
#include "last_status.h"

#include "velm_wmi.h"

#include <cwchar>
#include <iterator>

namespace {

// The names of velm_wmi.h, in the order of their values.
constexpr const wchar_t* kStatusNames[] = {
    L"VELM_WMI_STATUS_OK",
    L"VELM_WMI_STATUS_NO_INTERFACE",
    L"VELM_WMI_STATUS_APARTMENT",
    L"VELM_WMI_STATUS_COM_SETUP",
    L"VELM_WMI_STATUS_CONNECT",
    L"VELM_WMI_STATUS_ACCESS_DENIED",
    L"VELM_WMI_STATUS_METHOD_FAILED",
    L"VELM_WMI_STATUS_BAD_OUTPUT",
    L"VELM_WMI_STATUS_COUNT_TOO_LARGE",
    L"VELM_WMI_STATUS_THREAD_FAILED",
    L"VELM_WMI_STATUS_OUT_OF_MEMORY",
    L"VELM_WMI_STATUS_NULL_OBJECT",
};
// The names are looked up by status value, so the table must stay dense and in order. This check
// catches a missing or surplus name, but not two names swapped.
static_assert(std::size(kStatusNames) == VELM_WMI_STATUS_NULL_OBJECT + 1, "a name for every status");

}  // namespace

std::wstring LastStatusLine()
{
    int32_t hr = 0;
    wchar_t line[VELM_WMI_STATUS_LINE_MAX];
    const velm_wmi_status status = velm_wmi_last_status(&hr, line, VELM_WMI_STATUS_LINE_MAX);
    if (status == VELM_WMI_STATUS_OK) return L"";
    const size_t index = static_cast<size_t>(status);
    std::wstring text = L"velmctl: why: ";
    text += index < std::size(kStatusNames) ? kStatusNames[index] : L"status " + std::to_wstring(index);
    if (hr != 0) {
        wchar_t code[16];
        swprintf(code, std::size(code), L"0x%08X", static_cast<unsigned>(hr));
        text += L", HRESULT ";
        text += code;
    }
    if (line[0] != L'\0') text += std::wstring(L": ") + line;
    return text + L'\n';
}
