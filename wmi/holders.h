// Owners of the BSTRs and VARIANTs a WMI call builds: freed on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string_view>
#include <utility>

class BstrHolder {
public:
    explicit BstrHolder(const wchar_t* text) : bstr_(SysAllocString(text))
    {
        if (!bstr_) throw std::bad_alloc();
    }
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;
    ~BstrHolder() { Release(); }

    BSTR Get() const noexcept { return bstr_; }
    void Release() noexcept
    {
        if (BSTR held = std::exchange(bstr_, nullptr)) SysFreeString(held);
    }

private:
    BSTR bstr_;
};

class VariantHolder {
public:
    VariantHolder() noexcept { VariantInit(&variant_); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    ~VariantHolder() { VariantClear(&variant_); }

    // Becomes a VT_BSTR holding a copy of text.
    void SetText(std::wstring_view text)
    {
        Clear();
        BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!copy) throw std::bad_alloc();
        V_VT(&variant_) = VT_BSTR;
        V_BSTR(&variant_) = copy;
    }

    VARIANT* Get() noexcept { return &variant_; }
    const VARIANT& operator*() const noexcept { return variant_; }
    void Clear() noexcept { VariantClear(&variant_); }

private:
    VARIANT variant_;
};
