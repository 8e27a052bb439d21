#include "capture_log.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "capture_file.h"
#include "visible_text.h"

namespace korvel::core {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

void AppendTwoDigits(std::string& out, int value) {
    value = std::clamp(value, 0, 99);
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// Bytes [from, to) of the record: the header, the display text, CR LF.
void CopyRecord(std::string_view header, const DisplayStore& display, std::size_t from,
                std::size_t to, std::string& out) {
    const auto part = [&](std::size_t start, std::size_t size, const auto& copy) {
        const std::size_t begin = std::max(from, start);
        const std::size_t end = std::min(to, start + size);
        if (begin < end) {
            copy(begin - start, end - begin);
        }
    };
    part(0, header.size(),
         [&](std::size_t offset, std::size_t count) { out += header.substr(offset, count); });
    part(header.size(), display.Size(),
         [&](std::size_t offset, std::size_t count) { display.CopyBytes(offset, count, out); });
    part(header.size() + display.Size(), kLineBreak.size(),
         [&](std::size_t offset, std::size_t count) { out += kLineBreak.substr(offset, count); });
}

// The reason in the user's words: the file's own refusals in Czech, the system's words otherwise.
std::string Reason(const platform::SystemError& error) {
    if (error.code == CaptureRefusal::kSymbolicLink) {
        return "je to symbolický odkaz, ukládá se jen do obyčejného souboru";
    }
    if (error.code == CaptureRefusal::kNotRegularFile) {
        return "není to obyčejný soubor";
    }
    return platform::SystemErrorText(error.code);
}

SaveResult Failed(const std::string& message, const platform::SystemError& error) {
    // The path and the system's words come from outside: no control character reaches the window.
    return {false, platform::VisibleText(message + Reason(error)), error};
}

}  // namespace

std::string CaptureHeader(TimeOfDay time) {
    std::string header = "Z\xE1pis : ";  // "Zápis : " in Windows-1250
    AppendTwoDigits(header, time.hours);
    header += ':';
    AppendTwoDigits(header, time.minutes);
    header += ':';
    AppendTwoDigits(header, time.seconds);
    header += kLineBreak;
    return header;
}

SaveResult CaptureLog::SaveCapture(const DisplayStore& display) {
    const std::string header = CaptureHeader(clock_.Now());
    CaptureFile file;
    if (platform::SystemError error = file.Open(path_)) {
        return Failed("Soubor " + path_ + " nelze otevřít: ", error);
    }
    // The record goes out in pieces of a bounded size, whatever the size of the display text.
    const std::size_t size = header.size() + display.Size() + kLineBreak.size();
    std::size_t written = 0;
    std::string piece;
    const auto next = [&]() -> std::string_view {
        piece.clear();
        const std::size_t end = std::min(size, written + kPieceSize);
        CopyRecord(header, display, written, end, piece);
        written = end;
        return piece;
    };
    if (platform::SystemError error = file.AppendWhole(next)) {
        return Failed("Do souboru " + path_ + " nelze zapsat: ", error);
    }
    return {};
}

}  // namespace korvel::core
