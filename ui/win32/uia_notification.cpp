/*
 * Looks up the system's UiaRaiseNotificationEvent and UiaHostProviderFromHwnd at run time and
 * raises a notification for a window through them. The raise routine sits in one static slot that
 * ReplaceNotificationRoutine can overwrite, and RaiseNotification rereads it on each call. Where
 * the library, either routine or the window's provider is missing, nothing is raised.
 */
#include "uia_notification.h"

namespace korvel::ui {

namespace {

using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);

HMODULE Core() {
    // Loaded on the first call only; a null result is kept and never retried.
    static const HMODULE module =
        LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

template <typename Routine>
Routine Find(const char* name) {
    return Core() == nullptr
               ? nullptr
               : reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(Core(), name)));
}

// Returns a reference so that ReplaceNotificationRoutine can overwrite the cached pointer in
// place.
RaiseNotificationEvent& Routine() {
    static RaiseNotificationEvent routine =
        Find<RaiseNotificationEvent>("UiaRaiseNotificationEvent");
    return routine;
}

}  // namespace

RaiseNotificationEvent NotificationRoutine() {
    return Routine();
}

RaiseNotificationEvent ReplaceNotificationRoutine(RaiseNotificationEvent routine) {
    const RaiseNotificationEvent replaced = Routine();
    Routine() = routine;
    return replaced;
}

void RaiseNotification(HWND hwnd, const std::u16string& text) {
    const RaiseNotificationEvent raise = NotificationRoutine();
    static const auto host = Find<HostProviderFromHwnd>("UiaHostProviderFromHwnd");
    IRawElementProviderSimple* provider = nullptr;
    if (raise == nullptr || host == nullptr || FAILED(host(hwnd, &provider)) ||
        provider == nullptr) {
        return;
    }
    // char16_t and wchar_t are both 16-bit UTF-16 on Windows, so the text passes unchanged.
    BSTR display = SysAllocStringLen(reinterpret_cast<const wchar_t*>(text.data()),
                                     static_cast<UINT>(text.size()));
    BSTR activity = SysAllocString(L"KorvelReceivedLines");
    raise(provider, kNotificationKindOther, kNotificationProcessingCurrentThenMostRecent, display,
          activity);
    SysFreeString(activity);
    SysFreeString(display);
    // Releases the reference that the host routine handed back.
    provider->Release();
}

}  // namespace korvel::ui
