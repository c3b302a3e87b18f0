// Reference counting shared by every object the firmware hands out, and the
// count of those still alive (VelmSim_LiveObjects).
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <atomic>

namespace velmsim {

long LiveObjects();

namespace detail {
extern std::atomic<long> live;
}

// Derived supplies void *Find(REFIID) naming the interfaces it answers besides IUnknown.
template <class Derived, class FirstInterface, class... MoreInterfaces>
class ComObject : public FirstInterface, public MoreInterfaces... {
public:
    ComObject() { ++detail::live; }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = IsEqualIID(riid, IID_IUnknown) ? static_cast<FirstInterface*>(this)
                                              : static_cast<Derived*>(this)->Find(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

protected:
    ~ComObject() { --detail::live; }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace velmsim
