// A minimal WMI client of its own, making the same calls on VELMHW as the
// library does for read_ec and write_ec: the yardstick of the library's cost.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }

    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }
    Interface** Put()
    {
        Reset();
        return &pointer_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    void Reset()
    {
        if (Interface* held = std::exchange(pointer_, nullptr)) held->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

class Bstr {
public:
    explicit Bstr(const wchar_t* text) : bstr_(SysAllocString(text)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(bstr_); }
    BSTR Get() const { return bstr_; }

private:
    BSTR bstr_;
};

class RawClient {
public:
    RawClient();
    // Its own locator, services and class definition; false when any step fails.
    bool Connect();
    bool ReadEc(uint8_t index, uint8_t& data);
    bool WriteEc(uint8_t index, uint8_t data);

private:
    struct Input {
        const wchar_t* name;
        uint8_t value;
    };
    bool Execute(BSTR method, std::initializer_list<Input> inputs, IWbemClassObject** outParams);

    ComRef<IWbemServices> services_;
    ComRef<IWbemClassObject> class_;
    Bstr path_;
    Bstr readMethod_;
    Bstr writeMethod_;
};
