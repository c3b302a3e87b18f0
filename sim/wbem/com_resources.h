// Owning holders for the COM resources the firmware hands around, so that
// every BSTR, VARIANT and interface pointer has exactly one owner.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string_view>
#include <utility>

namespace velmsim {

// Holds null when default-constructed, moved from or after a failed allocation, so Get needs a
// null check after allocating.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    // Room for length characters, to be filled in place.
    static Bstr WithLength(size_t length)
    {
        Bstr b;
        // The characters are uninitialised apart from the terminator, so the owner must write all
        // of them before use.
        b.text_ = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        return b;
    }
    Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept
    {
        // Swapping defers the free: the old string goes when other is destroyed.
        std::swap(text_, other.text_);
        return *this;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }

    BSTR Get() const { return text_; }
    wchar_t* Data() { return text_; }
    // The caller takes over the string and must free it.
    BSTR release() { return std::exchange(text_, nullptr); }

private:
    BSTR text_ = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&v_); }
    // The bitwise copy is a true move because other is reset to empty, so just one side clears the
    // contents.
    Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
    Variant& operator=(Variant&& other) noexcept
    {
        std::swap(v_, other.v_);
        return *this;
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v_); }

    // Yields the inner VARIANT for COM calls and does not clear it, so a held value must be
    // cleared before a call that overwrites it.
    VARIANT* operator&() { return &v_; }
    const VARIANT* Get() const { return &v_; }
    VARIANT* operator->() { return &v_; }
    const VARIANT* operator->() const { return &v_; }
    void Clear() { VariantClear(&v_); }

private:
    VARIANT v_;
};

template <class T>
class ComRef {
public:
    ComRef() = default;
    // Adopts a reference the caller already owns.
    explicit ComRef(T* adopted) : p_(adopted) {}
    ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }

    void Reset()
    {
        // Nulls the member before Release, so code run by the object's destruction finds no dying
        // pointer here.
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Out-parameter slot; drops what was held before.
    T** Put()
    {
        Reset();
        return &p_;
    }
    // Passes the reference on without a Release.
    T* release() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

}  // namespace velmsim
