#include "open_failure_text.h"

#include "visible_text.h"

namespace korvel::core {

namespace {

// "text" or "text: detail" / "text (detail)", as the detail fits. The detail comes from outside
// (another user's program names itself), so its control characters are shown as escapes.
std::string With(const char* text, const std::string& detail, const char* before,
                 const char* after) {
    return detail.empty() ? std::string(text)
                          : text + (before + platform::VisibleText(detail) + after);
}

}  // namespace

std::string OpenFailureText(const OpenFailure& failure) {
    switch (failure.reason) {
        case OpenFailureReason::kUnknown:
            break;
        case OpenFailureReason::kNoDevice:
            return "Zařízení neexistuje";
        case OpenFailureReason::kPermission:
            // The detail is the group whose members may use the device.
            return With("Přístup odepřen", failure.detail, ": uživatel není ve skupině ", "");
        case OpenFailureReason::kHeld:
            return With("Port používá jiný program", failure.detail, " (", ")");
        case OpenFailureReason::kNotSerial:
            return "Není to sériové zařízení";
        case OpenFailureReason::kSettings:
            return "Zařízení nepřijalo toto nastavení linky";
        case OpenFailureReason::kOther:
            return With("Jiná chyba", failure.detail, ": ", "");
    }
    return {};
}

std::string OpenFailureText(SerialLibrary& library, const SettingTexts& texts) {
    // The library was asked only for a port above 0 with every setting in range.
    const auto settings = ReadPortSettings(texts);
    if (!settings || settings->port == 0) {
        return {};
    }
    const OpenFailure failure = library.LastOpenFailure(settings->port);
    std::string text = OpenFailureText(failure);
    // A missing device is most often a cable that got another number: which ports there are.
    if (failure.reason == OpenFailureReason::kNoDevice) {
        if (const std::string overview = library.PortOverview(); !overview.empty()) {
            text += "\n" + platform::VisibleLines(overview);
        }
    }
    return text;
}

}  // namespace korvel::core
