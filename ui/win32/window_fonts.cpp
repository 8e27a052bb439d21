/*
 * Builds the layout table's fonts for one DPI, plus a default taken from the system message font
 * at that DPI. For looks up a face and size and falls back to the default. Resized makes further
 * copies at other heights and keeps them in resized_, and Release deletes every handle the object
 * holds. Moves hand the handles over and empty the source, so each handle is deleted exactly once.
 */
#include "window_fonts.h"

#include <utility>

#include "system_text_win.h"

namespace korvel::ui {

namespace {

HFONT MakeFont(const layout::FontSetting& setting, UINT dpi) {
    LOGFONTW font{};
    // A negative height asks for the character's em height, which is what a size in points means.
    font.lfHeight = -layout::PointsToPixels(setting.points, static_cast<int>(dpi));
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = static_cast<BYTE>(layout::kCentralEuropeanCharset);
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    const std::wstring face = platform::Widen(setting.face);
    // lstrcpynW copies at most LF_FACESIZE-1 characters and always null-terminates, so a longer
    // face name is cut short.
    lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

HFONT MakeDefaultFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // Scaled for the given DPI rather than the system's; on failure default_ stays null, and For
    // then returns null for any setting without its own entry.
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    return nullptr;
}

}  // namespace

WindowFonts::WindowFonts(UINT dpi) : default_(MakeDefaultFont(dpi)) {
    for (const layout::ControlRow& control : layout::Controls()) {
        const layout::FontSetting& setting = control.font;
        // Skips settings with an empty face, which use the default. While no entry matches yet,
        // For returns default_, so only the first row with a given face and size creates a font.
        if (setting.face.empty() || For(setting) != default_) {
            continue;
        }
        fonts_.push_back({setting, MakeFont(setting, dpi)});
    }
}

WindowFonts::~WindowFonts() {
    Release();
}

WindowFonts::WindowFonts(WindowFonts&& other) noexcept
    : fonts_(std::move(other.fonts_)),
      resized_(std::move(other.resized_)),
      default_(std::exchange(other.default_, nullptr)) {
    // A moved-from vector is only valid, not guaranteed empty; clearing it ensures the source's
    // destructor deletes nothing.
    other.fonts_.clear();
    other.resized_.clear();
}

WindowFonts& WindowFonts::operator=(WindowFonts&& other) noexcept {
    if (this != &other) {
        // Releasing first keeps the old handles from leaking; the self check stops this object
        // deleting the handles it would then take.
        Release();
        fonts_ = std::move(other.fonts_);
        other.fonts_.clear();
        resized_ = std::move(other.resized_);
        other.resized_.clear();
        default_ = std::exchange(other.default_, nullptr);
    }
    return *this;
}

HFONT WindowFonts::For(const layout::FontSetting& setting) const {
    for (const Entry& entry : fonts_) {
        // The match uses face and points only, and the face comparison is exact, including case.
        if (entry.setting.face == setting.face && entry.setting.points == setting.points) {
            return entry.font;
        }
    }
    return default_;
}

HFONT WindowFonts::Resized(HFONT font, LONG height) {
    LOGFONTW logical{};
    if (GetObjectW(font, sizeof(logical), &logical) == 0) {
        // On failure the caller gets back the same font, so resized_ gains nothing.
        return font;
    }
    logical.lfHeight = height;
    // A width of 0 lets the font mapper choose the width for the new height instead of keeping the
    // old one.
    logical.lfWidth = 0;
    HFONT resized = CreateFontIndirectW(&logical);
    if (resized == nullptr) {
        return font;
    }
    // Every call creates a new handle, even for a font and height requested before; all of them
    // live until Release.
    resized_.push_back(resized);
    return resized;
}

void WindowFonts::Release() {
    for (const Entry& entry : fonts_) {
        DeleteObject(entry.font);
    }
    fonts_.clear();
    for (HFONT font : resized_) {
        DeleteObject(font);
    }
    resized_.clear();
    // default_ is null after default construction, after a move, or when the system metrics call
    // failed.
    if (default_ != nullptr) {
        DeleteObject(default_);
        default_ = nullptr;
    }
}

}  // namespace korvel::ui
