/*
 * Asks a window's MSAA client object, from outside its process, for its role, state, name and
 * value, and counts the value-change events that window raises over a time span. Both answers come
 * back as small JSON texts. Accessible starts COM for its own call and stops it before returning.
 * ValueChanges keeps its target window and count in file-level state that the hook callback reads,
 * so two watches must not overlap.
 */
#include "probe_accessible.h"

#include <oleacc.h>

#include <string_view>

#include "system_text_win.h"

namespace korvel::probe {

namespace {

std::string Json(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Converts the BSTR and frees it in one step; a null BSTR gives an empty string. The length comes
// from SysStringLen, so embedded NULs are kept.
std::string Take(BSTR text) {
    std::string taken =
        text != nullptr ? platform::Narrow(std::wstring(text, SysStringLen(text))) : "";
    SysFreeString(text);
    return taken;
}

HWND watched = nullptr;
int changes = 0;

// The hook covers the whole process, so this filter counts only value changes on the watched
// window's client object.
void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
    if (event == EVENT_OBJECT_VALUECHANGE && hwnd == watched && object == OBJID_CLIENT) {
        ++changes;
    }
}

}  // namespace

std::string Accessible(HWND window) {
    if (FAILED(CoInitialize(nullptr))) {
        return "{\"error\":\"CoInitialize\"}";
    }
    IAccessible* object = nullptr;
    const HRESULT found =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    if (FAILED(found) || object == nullptr) {
        CoUninitialize();
        return "{\"error\":\"AccessibleObjectFromWindow " + std::to_string(found) + "\"}";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    VARIANT state{};
    BSTR name = nullptr;
    BSTR value = nullptr;
    // The results of these calls go unchecked: a role or state that is not VT_I4 reports -1, and a
    // BSTR left null becomes "".
    object->get_accRole(self, &role);
    object->get_accState(self, &state);
    object->get_accName(self, &name);
    object->get_accValue(self, &value);
    object->Release();
    CoUninitialize();
    return "{\"role\":" + std::to_string(role.vt == VT_I4 ? role.lVal : -1) +
           ",\"state\":" + std::to_string(state.vt == VT_I4 ? state.lVal : -1) +
           ",\"name\":" + Json(Take(name)) + ",\"value\":" + Json(Take(value)) + "}";
}

std::string ValueChanges(HWND window, double seconds) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    watched = window;
    changes = 0;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE,
                                         nullptr, Heard, process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        return "{\"error\":\"SetWinEventHook\"}";
    }
    // For example, 1.5 seconds waits until 1500 ms after now.
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < until) {
        // Out-of-context hook callbacks arrive through this thread's messages, so the loop must
        // pump them or Heard never runs; the 50 ms wait keeps the deadline checked.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    UnhookWinEvent(hook);
    return "{\"count\":" + std::to_string(changes) + "}";
}

}  // namespace korvel::probe
