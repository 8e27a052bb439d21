/*
 * Builds clipboard text for a byte range of the display store. Bytes are copied out a megabyte at
 * a time and decoded from Windows-1250 straight into one preallocated QString, which is then cut
 * back to the characters written.
 */
#include "copied_text.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cp1250_text.h"
#include "line_metrics.h"

namespace korvel::ui {

namespace {

// The store is read in pieces of this many bytes.
constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

QString CopiedText(const core::DisplayStore& store, std::size_t begin, std::size_t end) {
    end = std::min(end, store.Size());
    // One character per byte is the most the output needs, because a CR becomes at most one
    // character. A begin at or past end gives an empty string.
    QString text(static_cast<qsizetype>(end > begin ? end - begin : 0), Qt::Uninitialized);
    QChar* out = text.data();
    std::string block;
    for (std::size_t offset = begin; offset < end; offset += block.size()) {
        block.clear();
        store.CopyBytes(offset, std::min(end - offset, kBlock), block);
        // Runs up to each CR go whole; a CR before an LF is left out.
        std::string_view rest = block;
        while (!rest.empty()) {
            const std::size_t cr = rest.find('\r');
            const std::string_view run = rest.substr(0, cr);
            QChar* const runStart = out;
            out = FromCp1250(run, out);
            for (std::size_t nul = run.find('\0'); nul != std::string_view::npos;
                 nul = run.find('\0', nul + 1)) {
                // The NUL's index in the run is its index in the output, since decoding writes one
                // unit per byte.
                runStart[nul] = LineMetrics::Glyph(0);
            }
            if (cr == std::string_view::npos) {
                break;
            }
            const std::size_t next =
                offset + static_cast<std::size_t>(rest.data() - block.data()) + cr + 1;
            // The byte after a CR may start the next block, so it is then read from the store. A
            // CR at the end of the range is kept, while CR LF leaves only the LF, which the next
            // run decodes.
            const bool beforeLf =
                next < end && (cr + 1 < rest.size() ? rest[cr + 1] : store.At(next)) == '\n';
            if (!beforeLf) {
                *out++ = Cp1250Char('\r');
            }
            rest.remove_prefix(cr + 1);
        }
    }
    text.truncate(out - text.constData());
    return text;
}

}  // namespace korvel::ui
