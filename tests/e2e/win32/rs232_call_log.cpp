// A stand-in RS232.dll for the window tests under Wine: it appends every call with its arguments
// to the file that KORVEL_CALL_LOG names, one a line, as the library received it, so a test can
// count what the window asked of its library. OPENCOM returns KORVEL_OPENCOM_RESULT (1 when
// unset); READBYTE has nothing to give.
// Running inside the program, it can also see the window's fonts, which a program outside cannot
// (a font handle means nothing in another process under Wine): when KORVEL_FONT_REPORT names a
// file, each OPENCOM writes there whether Form1 has its big and small icon ("icons 1 1"), then one
// control a line, the font of every child of Form1: control identifier, face, height, weight,
// character set, italic, underline, strike-out.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rs232.h"

namespace {

void Record(const std::string& call) {
    const char* path = std::getenv("KORVEL_CALL_LOG");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* log = std::fopen(path, "ab")) {
        std::fprintf(log, "%s\n", call.c_str());
        std::fclose(log);
    }
}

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
    HWND form = FindWindowW(L"KorvelForm1", nullptr);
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

int16_t RS232_CALL OPENCOM(int16_t port, int32_t baud, int16_t parity, int16_t data_bits,
                           int16_t stop_bits, int16_t mode, int16_t buffer_size) {
    Record("OPENCOM " + std::to_string(port) + " " + std::to_string(baud) + " " +
           std::to_string(parity) + " " + std::to_string(data_bits) + " " +
           std::to_string(stop_bits) + " " + std::to_string(mode) + " " +
           std::to_string(buffer_size));
    ReportFonts();
    const char* result = std::getenv("KORVEL_OPENCOM_RESULT");
    return static_cast<int16_t>(result != nullptr ? std::atoi(result) : 1);
}

void RS232_CALL CLOSECOM(int16_t port) {
    Record("CLOSECOM " + std::to_string(port));
}

void RS232_CALL DTR(int16_t port, int16_t state) {
    Record("DTR " + std::to_string(port) + " " + std::to_string(state));
}

void RS232_CALL RTS(int16_t port, int16_t state) {
    Record("RTS " + std::to_string(port) + " " + std::to_string(state));
}

void RS232_CALL SENDBYTE(int16_t port, int16_t value) {
    Record("SENDBYTE " + std::to_string(port) + " " + std::to_string(value));
}

int16_t RS232_CALL READBYTE(int16_t /*port*/) {
    return -1;
}
