#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "display_store.h"
#include "system_error.h"

namespace korvel::core {

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeOfDay Now() const = 0;
};

// The local time of day. Each system has its own file for this, chosen by the build.
class SystemClock final : public Clock {
public:
    TimeOfDay Now() const override;
};

// "Zápis : HH:MM:SS" and CR LF, in Windows-1250 bytes.
std::string CaptureHeader(TimeOfDay time);

struct SaveResult {
    bool ok = true;
    std::string message;  // for the user when the save failed: Czech, UTF-8, with the reason
    platform::SystemError error;  // what failed, and the system's code or the file's refusal
};

// Appends records (header, display text, CR LF) to the capture file. Each record is written whole
// and flushed to the disk, or not at all. The file is open only within one save.
class CaptureLog {
public:
    explicit CaptureLog(const Clock& clock, std::string path = "DATA.TXT")
        : clock_(clock), path_(std::move(path)) {}
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    SaveResult SaveCapture(const DisplayStore& display);

private:
    const Clock& clock_;
    std::string path_;
};

}  // namespace korvel::core
