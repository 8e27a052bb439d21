/*
 * Implements Wakeup on Windows as an auto-reset event, created unsignalled, whose handle is stored
 * as the integer that Native() returns.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <system_error>

#include "wakeup.h"

namespace korvel::serial {

namespace {

HANDLE Event(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

}  // namespace

Wakeup::Wakeup()
    : native_(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, FALSE, FALSE, nullptr))) {
    if (native_ == 0) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateEventW");
    }
}

Wakeup::~Wakeup() {
    CloseHandle(Event(native_));
}

void Wakeup::Signal() noexcept {
    SetEvent(Event(native_));
}

bool Wakeup::Wait(std::chrono::milliseconds timeout) noexcept {
    // A timeout or a failed wait both count as no signal.
    return WaitForSingleObject(Event(native_), static_cast<DWORD>(timeout.count())) ==
           WAIT_OBJECT_0;
}

void Wakeup::Take() noexcept {
    // A zero-timeout wait returns at once, and when the event is set, the satisfied wait on an
    // auto-reset event also clears it.
    WaitForSingleObject(Event(native_), 0);
}

}  // namespace korvel::serial
