// Inside KORVEL.exe, the stand-in library sees what a program outside cannot (a font handle means
// nothing in another process under Wine), and can stop the window's own timer:
// - when KORVEL_FONT_REPORT names a file, each OPENCOM writes there whether Form1 has its big and
//   small icon ("icons 1 1"), then one control a line, the font of every child of Form1: control
//   identifier, face, height, weight, character set, italic, underline, strike-out;
// - when KORVEL_ONE_TICK_BYTES is set, the first READBYTE after an open stops Timer1 and that many
//   bytes (lines of 40 ending CR LF) are served from there on, so only a drain that goes on in
//   slices after its one tick takes them all.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "stand_in_window.h"

namespace korvel::test {
namespace {

constexpr const wchar_t* kForm1Class = L"KorvelForm1";
constexpr UINT_PTR kTimer1 = 1;  // Timer1's identifier in the window
constexpr std::string_view kLine = "0123456789 abcdefghijklmnopqrstuvwxyz\r\n";

bool opened = false;
long long toServe = -1;  // -1: the first read after the open has not come yet
long long served = 0;

BOOL CALLBACK ReportFont(HWND control, LPARAM file) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW info{};
    if (font != nullptr && GetObjectW(font, sizeof(info), &info) != 0) {
        char face[LF_FACESIZE * 3] = {};
        WideCharToMultiByte(CP_UTF8, 0, info.lfFaceName, -1, face, sizeof(face), nullptr, nullptr);
        std::fprintf(reinterpret_cast<std::FILE*>(file), "%d\t%s\t%ld\t%ld\t%d\t%d\t%d\t%d\n",
                     GetDlgCtrlID(control), face, info.lfHeight, info.lfWeight, info.lfCharSet,
                     info.lfItalic, info.lfUnderline, info.lfStrikeOut);
    }
    return TRUE;
}

void ReportFonts() {
    const char* path = std::getenv("KORVEL_FONT_REPORT");
    HWND form = FindWindowW(kForm1Class, nullptr);
    if (path == nullptr || form == nullptr) {
        return;
    }
    if (std::FILE* report = std::fopen(path, "wb")) {
        std::fprintf(report, "icons\t%d\t%d\n", SendMessageW(form, WM_GETICON, ICON_BIG, 0) != 0,
                     SendMessageW(form, WM_GETICON, ICON_SMALL, 0) != 0);
        EnumChildWindows(form, ReportFont, reinterpret_cast<LPARAM>(report));
        std::fclose(report);
    }
}

}  // namespace

void WindowOpened() {
    opened = true;
    ReportFonts();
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
