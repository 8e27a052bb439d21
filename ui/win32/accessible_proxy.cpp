/*
 * Answers a window's WM_GETOBJECT with a COM object that wraps the system's standard accessible
 * object. For the window itself it answers name, role, states and value from an AccessibleFacts,
 * and it passes every other call through. AnswerGetObject builds a new wrapper for each request
 * and hands it out with LresultFromObject. GiveAccessibleName subclasses a system control so that
 * its WM_GETOBJECT reaches AnswerGetObject, with facts kept on the heap until the window is
 * destroyed. The wrapper owns one reference to the inner object and releases it when its own count
 * reaches zero.
 */
#include "accessible_proxy.h"

#include <commctrl.h>

#include <utility>

#include "com_object.h"

namespace korvel::ui {

namespace {

// Only a VT_I4 holding CHILDID_SELF counts as the window itself. A child index or any other
// variant type goes to the system's object unchanged.
bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Delegates every call to the system's object but those that `facts` answer for the window
// itself (CHILDID_SELF).
class AccessibleProxy final : public ComObject<AccessibleProxy, IAccessible> {
public:
    // Takes over the caller's reference on `inner`, which the destructor releases, so the caller
    // must not release it again.
    AccessibleProxy(IAccessible* inner, AccessibleFacts facts)
        : inner_(inner), facts_(std::move(facts)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        // The three interfaces this class implements are handed out as this object and counted by
        // Hand. Any other interface is asked of the inner object, so what comes back is the
        // system's object, not this proxy.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(IAccessible)) {
            return Hand(static_cast<IAccessible*>(this), out);
        }
        // IEnumVARIANT and the like walk the system's children.
        return inner_->QueryInterface(iid, out);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return inner_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return inner_->GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override {
        return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argument) override {
        return inner_->Invoke(id, iid, lcid, flags, params, result, exception, argument);
    }

    // IAccessible: what the facts say, for the window itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // A name is answered here only for the window itself and only when the facts carry one. An
        // empty name leaves the system's name in place.
        if (!IsSelf(child) || facts_.name.empty()) {
            return inner_->get_accName(child, name);
        }
        return Text(facts_.name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        // A role of 0 in the facts means the system's role stands. Any other value is returned as
        // a VT_I4.
        if (!IsSelf(child) || facts_.role == 0) {
            return inner_->get_accRole(child, role);
        }
        if (role == nullptr) {
            return E_INVALIDARG;
        }
        role->vt = VT_I4;
        role->lVal = facts_.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        // States are asked of the system first and the facts' bits are ORed onto them, so the
        // system's own states remain. A failure, a child, or an answer that is not VT_I4 passes
        // through untouched.
        const HRESULT result = inner_->get_accState(child, state);
        if (SUCCEEDED(result) && IsSelf(child) && state != nullptr && state->vt == VT_I4) {
            state->lVal |= facts_.addedStates;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        // An empty std::function leaves the value to the system. Otherwise it is called anew on
        // every request, so the reader gets the content as it is at that moment.
        if (!IsSelf(child) || !facts_.value) {
            return inner_->get_accValue(child, value);
        }
        return Text(facts_.value(), value);
    }

    // IAccessible: the system's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        // This member and all those below pass straight to the system's object, so location,
        // children, focus, navigation and hit testing stay those of the real window.
        return inner_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return inner_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return inner_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return inner_->get_accDescription(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
        return inner_->get_accHelp(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return inner_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        return inner_->get_accKeyboardShortcut(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        return inner_->get_accFocus(out);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        return inner_->get_accSelection(out);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return inner_->get_accDefaultAction(child, out);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return inner_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return inner_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        return inner_->accHitTest(x, y, out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return inner_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return inner_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return inner_->put_accValue(child, value);
    }

private:
    friend ComObject;
    // The destructor is private so that only ComObject's Release, made a friend, deletes the
    // object at a count of zero. That deletion also releases the inner object.
    ~AccessibleProxy() { inner_->Release(); }

    // Copies the text into a new BSTR of its exact length, which the caller frees. A failed
    // allocation gives E_OUTOFMEMORY with *out null.
    static HRESULT Text(const std::wstring& text, BSTR* out) {
        if (out == nullptr) {
            return E_INVALIDARG;
        }
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    IAccessible* inner_;
    AccessibleFacts facts_;
};

constexpr UINT_PTR kNamedSubclass = 0x4B41;  // 'KA'

LRESULT CALLBACK NamedControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR /*id*/, DWORD_PTR data) {
    // `data` is the heap AccessibleFacts that GiveAccessibleName attached. It stays valid until
    // WM_NCDESTROY below deletes it.
    auto* facts = reinterpret_cast<AccessibleFacts*>(data);
    if (message == WM_GETOBJECT) {
        return AnswerGetObject(hwnd, wParam, lParam, *facts);
    }
    // WM_NCDESTROY is the window's last message, so the subclass is removed and the facts are
    // freed here. The message is still passed on so the control can finish its own teardown.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, NamedControl, kNamedSubclass);
        delete facts;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts) {
    // The object identifier arrives in lParam as a signed 32-bit value, and OBJID_CLIENT and
    // OBJID_WINDOW are negative, so lParam is narrowed before the comparison.
    const auto object = static_cast<LONG>(lParam);
    if (object != OBJID_CLIENT && object != OBJID_WINDOW) {
        return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
    }
    IAccessible* inner = nullptr;
    // If the system cannot make its standard object, the window answers as though it had no proxy.
    if (FAILED(CreateStdAccessibleObject(hwnd, object, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&inner))) ||
        inner == nullptr) {
        return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
    }
    // The window object (the frame around the client) takes the name only.
    auto* proxy = new AccessibleProxy(
        inner, object == OBJID_CLIENT ? facts : AccessibleFacts{facts.name, 0, 0, {}});
    // LresultFromObject takes its own reference on the proxy for the asking client. Its result,
    // including a negative error, is returned as it is.
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, proxy);
    proxy->Release();  // LresultFromObject holds its own reference
    return result;
}

bool GiveAccessibleName(HWND control, std::wstring name) {
    // The facts carry only a name, so role, states and value stay the system's. They live on the
    // heap because the subclass outlives this call.
    auto* facts = new AccessibleFacts{std::move(name), 0, 0, {}};
    if (!SetWindowSubclass(control, NamedControl, kNamedSubclass,
                           reinterpret_cast<DWORD_PTR>(facts))) {
        // Without a subclass nothing would ever free the facts, so they are deleted here, and
        // false tells the caller that the name was not given.
        delete facts;
        return false;
    }
    return true;
}

}  // namespace korvel::ui
