// velm_wmi_last_status: the calling thread's last status, read without a
// connection and without changing it.
#include "velm_wmi.h"
#include "wmi/last_status.h"

#include <algorithm>
#include <cwchar>

extern "C" velm_wmi_status __stdcall velm_wmi_last_status(int32_t* hresult, wchar_t* line, uint32_t capacity)
{
    const LastStatus last = CurrentStatus();
    if (hresult) *hresult = last.hr;
    if (line && capacity > 0) {
        const wchar_t* text = last.line ? last.line : L"";
        const size_t length = std::min<size_t>(wcslen(text), capacity - 1);
        wmemcpy(line, text, length);
        line[length] = L'\0';
    }
    return last.status;
}
