// Inside KORVEL.exe, the stand-in library sees what a program outside cannot and can stop the
// window's own timer:
// - each OPENCOM writes the window's font report (font_report_win.h);
// - when KORVEL_ONE_TICK_BYTES is set, the first READBYTE after an open stops Timer1 and that many
//   bytes (lines of 40 ending CR LF) are served from there on, so only a drain that goes on in
//   slices after its one tick takes them all.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "font_report_win.h"
#include "stand_in_window.h"

namespace korvel::test {
namespace {

constexpr const wchar_t* kForm1Class = L"KorvelForm1";
constexpr UINT_PTR kTimer1 = 1;  // Timer1's identifier in the window
constexpr std::string_view kLine = "0123456789 abcdefghijklmnopqrstuvwxyz\r\n";

bool opened = false;
long long toServe = -1;  // -1: the first read after the open has not come yet
long long served = 0;

}  // namespace

void WindowOpened() {
    opened = true;
    ReportFonts(kForm1Class);
}

std::int16_t WindowReadByte() {
    // Read once: the drain calls this for every byte.
    static const char* const bytes = std::getenv("KORVEL_ONE_TICK_BYTES");
    if (bytes == nullptr || !opened) {
        return -1;
    }
    if (toServe < 0) {
        // Called inside the window's tick, on its thread: the timer is the window's own.
        KillTimer(FindWindowW(kForm1Class, nullptr), kTimer1);
        toServe = std::atoll(bytes);
    }
    if (served == toServe) {
        return -1;
    }
    return static_cast<unsigned char>(kLine[static_cast<std::size_t>(served++) % kLine.size()]);
}

}  // namespace korvel::test
