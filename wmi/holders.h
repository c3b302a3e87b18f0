// Owners of the BSTRs and VARIANTs a WMI call builds: freed on every path.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

// A BSTR keeps its length as a 32-bit count of bytes: a longer text cannot
// be sent whole, and a length cut to 32 bits would send a part of it.
inline constexpr uint64_t kMaxBstrChars = UINT32_MAX / sizeof(OLECHAR);
constexpr bool FitsBstr(uint64_t chars) noexcept
{
    return chars <= kMaxBstrChars;
}

class BstrHolder {
public:
    BstrHolder() noexcept = default;
    explicit BstrHolder(const wchar_t* text) : bstr_(NonNull(SysAllocString(text))) {}
    explicit BstrHolder(std::wstring_view text) : bstr_(Allocate(text.data(), text.size())) {}
    BstrHolder(BstrHolder&& other) noexcept : bstr_(other.Detach()) {}
    BstrHolder& operator=(BstrHolder&& other) noexcept
    {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    ~BstrHolder() { Reset(); }

    // A string of chars characters for the caller to fill in.
    static BstrHolder WithLength(size_t chars) { return Adopt(Allocate(nullptr, chars)); }
    // Takes over a BSTR that a call handed out (null: an empty holder).
    static BstrHolder Adopt(BSTR bstr) noexcept
    {
        BstrHolder holder;
        holder.bstr_ = bstr;
        return holder;
    }

    BSTR Get() const noexcept { return bstr_; }
    std::wstring_view View() const noexcept { return {bstr_, SysStringLen(bstr_)}; }
    // Hands the string over; the holder is empty afterwards.
    BSTR Detach() noexcept { return std::exchange(bstr_, nullptr); }
    void Reset(BSTR replacement = nullptr) noexcept
    {
        if (BSTR held = std::exchange(bstr_, replacement)) SysFreeString(held);
    }

private:
    static BSTR NonNull(BSTR allocated)
    {
        if (!allocated) throw std::bad_alloc();
        return allocated;
    }
    static BSTR Allocate(const wchar_t* text, size_t chars)
    {
        if (!FitsBstr(chars)) throw std::bad_alloc();
        return NonNull(SysAllocStringLen(text, static_cast<UINT>(chars)));
    }

    BSTR bstr_ = nullptr;
};

class VariantHolder {
public:
    VariantHolder() noexcept { VariantInit(&variant_); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    ~VariantHolder() { VariantClear(&variant_); }

    // Becomes a VT_BSTR that owns text.
    void SetText(BstrHolder text) noexcept
    {
        Clear();
        V_VT(&variant_) = VT_BSTR;
        V_BSTR(&variant_) = text.Detach();
    }
    // Hands over the string of a VT_BSTR value; empty for any other type.
    BstrHolder TakeText() noexcept
    {
        if (V_VT(&variant_) != VT_BSTR) return {};
        V_VT(&variant_) = VT_EMPTY;
        return BstrHolder::Adopt(std::exchange(V_BSTR(&variant_), nullptr));
    }

    // In-parameter of a call.
    VARIANT* Get() noexcept { return &variant_; }
    // Out-parameter of a call: cleared first, so a value it held is freed, not leaked.
    VARIANT* Out() noexcept
    {
        Clear();
        return &variant_;
    }
    const VARIANT& operator*() const noexcept { return variant_; }
    void Clear() noexcept { VariantClear(&variant_); }

private:
    VARIANT variant_;
};
