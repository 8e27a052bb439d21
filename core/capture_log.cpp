#include "capture_log.h"

#include <algorithm>

#include "capture_file.h"

namespace korvel::core {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

void AppendTwoDigits(std::string& out, int value) {
    value = std::clamp(value, 0, 99);
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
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
    if (const std::string reason = file_.Open(path_); !reason.empty()) {
        return {false, "Soubor " + path_ + " nelze otevřít: " + reason};
    }
    std::vector<std::string_view> pieces;
    pieces.push_back(header);
    for (std::string_view span : display.Spans()) {
        pieces.push_back(span);
    }
    pieces.push_back(kLineBreak);
    const std::string reason = file_.AppendWhole(std::move(pieces));
    file_.Close();
    if (!reason.empty()) {
        return {false, "Do souboru " + path_ + " nelze zapsat: " + reason};
    }
    return {};
}

void CaptureLog::CloseChannel() {
    file_.Close();
}

}  // namespace korvel::core
