#pragma once

// The IUnknown of the COM objects that the window hands to screen readers and UI Automation.

#include <unknwn.h>
#include <windows.h>

namespace korvel::ui {

// Counts the references of `Self`, which implements `Interface` and `More`, and deletes it at
// the last release. The count is atomic: a client may release an object from any thread.
template <class Self, class Interface, class... More>
class ComObject : public Interface, public More... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete static_cast<Self*>(this);
        }
        return static_cast<ULONG>(left);
    }

protected:
    ComObject() = default;  // made with one reference, the maker's
    ~ComObject() = default;

    // Answers QueryInterface with `as`, counted, or with E_NOINTERFACE where it is null.
    HRESULT Hand(void* as, void** object) {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = as;
        if (as == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

private:
    LONG references_ = 1;
};

}  // namespace korvel::ui
