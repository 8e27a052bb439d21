#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "capture_file.h"
#include "display_store.h"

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
};

// Appends records (header, display text, CR LF) to the capture file. Each record is written whole
// with one append and flushed to the disk, or not at all.
class CaptureLog {
public:
    explicit CaptureLog(const Clock& clock, std::string path = "DATA.TXT")
        : clock_(clock), path_(std::move(path)) {}
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    SaveResult SaveCapture(const DisplayStore& display);
    // Closes the capture channel if it is open; the quit and close paths call it.
    void CloseChannel();
    bool ChannelOpen() const { return file_.IsOpen(); }

private:
    const Clock& clock_;
    std::string path_;
    CaptureFile file_;
};

}  // namespace korvel::core
