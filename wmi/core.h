// The library's exception types and its owning COM interface pointer.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace Core {

// Base of the library's own exceptions: a wide message, narrowed on demand.
class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const char* what() const noexcept override;
    virtual const wchar_t* Message() const noexcept;

private:
    std::wstring message_;
    mutable std::string narrow_;  // cache for what(); empty until first asked
};

class NullPtrException : public Exception {
public:
    NullPtrException();
};

// Owns one reference on a COM interface; member access to a null one raises.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { Release(); }

    // One more reference on a pointer that another owner holds.
    static ComPtr CopyFrom(Interface* shared) noexcept
    {
        ComPtr copy;
        copy.pointer_ = shared;
        if (shared) shared->AddRef();
        return copy;
    }

    Interface* operator->() const
    {
        if (!pointer_) throw NullPtrException();
        return pointer_;
    }
    Interface* Get() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // Out-parameter for a call that hands over a new reference.
    Interface** Put() noexcept
    {
        Release();
        return &pointer_;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    void Release() noexcept
    {
        if (Interface* held = std::exchange(pointer_, nullptr)) held->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace Core
