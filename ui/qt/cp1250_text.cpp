/*
 * Adapts the core Windows-1250 conversions to QString by viewing its UTF-16 buffer as char16_t
 * units.
 */
#include "cp1250_text.h"

#include <algorithm>

#include "byte_text.h"

namespace korvel::ui {

namespace {

// QChar holds one UTF-16 unit, as char16_t does: Qt's own conversions read it so.
std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

}  // namespace

std::string ToCp1250(const QString& text) {
    return core::ToCp1250(Units(text));
}

QString FromCp1250(std::string_view bytes) {
    // Sized at one unit per byte, which the core decoder fills directly.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    core::FromCp1250(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString CopiedText(const core::DisplayStore& store, std::size_t begin, std::size_t end) {
    end = std::min(end, store.Size());
    QString text(static_cast<qsizetype>(end > begin ? end - begin : 0), Qt::Uninitialized);
    auto* const start = reinterpret_cast<char16_t*>(text.data());
    // The core routine returns the end of what it wrote, and the string is trimmed to that length.
    const char16_t* const written =
        core::CopiedText(store, begin, end, core::CopiedLineBreak::kLf, start);
    text.truncate(written - start);
    return text;
}

}  // namespace korvel::ui
