/*
 * Turns an OpenFailure into text only where it is shown. Describe joins what failed, the system's
 * words and the detail; DetailText gives the detail alone when there is one to give.
 */
#include "open_failure.h"

namespace korvel::serial {

namespace {

std::string Words(const OpenFailure& failure) {
    return failure.code ? platform::SystemErrorText(failure.code) : std::string(failure.what);
}

}  // namespace

std::string Describe(const OpenFailure& failure) {
    if (!failure) {
        return {};
    }
    std::string text(failure.what);
    if (failure.code) {
        text += ": " + platform::SystemErrorText(failure.code);
    }
    if (failure.detail.empty()) {
        return text;
    }
    // The detail goes in brackets: "(group …)" for a permission failure, otherwise "(by …)" for
    // the holder's name.
    return text + (failure.reason == OpenReason::kPermission ? " (group " : " (by ") +
           failure.detail + ")";
}

std::string DetailText(const OpenFailure& failure) {
    if (!failure) {
        return {};
    }
    if (failure.reason == OpenReason::kHeld || failure.reason == OpenReason::kPermission) {
        return failure.detail;
    }
    return Words(failure);
}

}  // namespace korvel::serial
