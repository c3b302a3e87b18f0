// One property of a class object: its declared name and CIM type and, on
// instances, its value in the VARIANT type WMI uses for that CIM type.
#pragma once

#include "wbem/com_resources.h"

#include <windows.h>

#include <wbemcli.h>

#include <cstdint>
#include <string_view>

namespace velmsim {

struct Param {
    const wchar_t* name;
    CIMTYPE type;
};

class Property {
public:
    explicit Property(const Param& param) : name(param.name), type(param.type) {}

    const wchar_t* name;
    CIMTYPE type;

    bool IsSet() const { return value_->vt != VT_EMPTY && value_->vt != VT_NULL; }
    uint32_t Number() const { return value_->vt == VT_UI1 ? value_->bVal : uint32_t(value_->lVal); }
    std::wstring_view Text() const
    {
        return value_->vt == VT_BSTR ? std::wstring_view(value_->bstrVal, SysStringLen(value_->bstrVal))
                                     : std::wstring_view();
    }
    const VARIANT* Value() const { return value_.Get(); }

    // CIM_UINT8 travels as VT_UI1, the wider unsigned types as VT_I4.
    void SetNumber(uint32_t number)
    {
        value_.Clear();
        if (type == CIM_UINT8) {
            value_->vt = VT_UI1;
            value_->bVal = uint8_t(number);
        } else {
            value_->vt = VT_I4;
            value_->lVal = LONG(number);
        }
    }
    void SetText(Bstr text)
    {
        value_.Clear();
        value_->vt = VT_BSTR;
        value_->bstrVal = text.release();
    }
    void Clear() { value_.Clear(); }

private:
    Variant value_;
};

}  // namespace velmsim
