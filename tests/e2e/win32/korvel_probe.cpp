// Finds KORVEL's window and reports on it or acts on it through the Win32 API, for the window
// tests under Wine. It reads one command a line from its input and answers each with one line of
// JSON:
//   wait SECONDS          until Form1 is shown: {"ok":true} or {"ok":false}
//   layout                the window (its client area and its outer rectangle on the screen) and
//                         every control: class, style, rectangle, text, items
// (A font handle means nothing outside its process under Wine, so the stand-in library, which
// runs inside the program, reports the fonts: see tests/support/stand_in_window_win.cpp.)
//   text NAME             a control's text (Text4 answers with the received text)
//   length NAME           the length of a control's text
//   lines NAME            a text box's line count and first visible line
//   clipboard             the text on the clipboard
//   set NAME PATH         sets a control's text to the UTF-8 content of the file PATH
//   click NAME            presses a button (BM_CLICK, posted)
//   focus                 the control that has the keyboard focus
//   ping COUNT            COUNT round trips of an empty message to the window: the longest, in ms
//   close                 the close box (WM_SYSCOMMAND SC_CLOSE, posted)
//   table                 the layout table the program was built from
//   version PATH          the file and product version in a program's version resource
//   windows               the titles of the program's visible top-level windows
//   box                   the texts of the program's message box, which is then closed (IDOK)
//   accessible NAME       what a screen reader reads of a control or of Form1 (MSAA): role,
//                         state, name, value
//   valuechanges NAME S   how many value-change events a control raises in S seconds
//   away                  another program's window (the probe's own) becomes the active one
//   back                  that window goes, and Form1 is made the active window again
//   minimize, restore     Form1 minimised, and restored from the taskbar
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control_ids.h"
#include "form1_layout.h"
#include "probe_accessible.h"
#include "system_text_win.h"

namespace {

using korvel::platform::Narrow;
using korvel::platform::Widen;
namespace layout = korvel::ui::layout;

constexpr UINT kTimeoutMs = 10000;

std::string Json(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

HWND Form() {
    return FindWindowW(korvel::ui::kForm1Class, nullptr);
}

HWND ControlNamed(std::string_view name) {
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.name == name) {
            HWND frame = GetDlgItem(Form(), korvel::ui::ControlId(layout::Control::kFrame));
            return row.role == layout::Control::kFrame
                       ? frame
                       : GetDlgItem(frame, korvel::ui::ControlId(row.role));
        }
    }
    return nullptr;
}

std::string NameOf(HWND control) {
    const int id = GetDlgCtrlID(control);
    for (const layout::ControlRow& row : layout::Controls()) {
        if (korvel::ui::ControlId(row.role) == id) {
            return std::string(row.name);
        }
    }
    // A combo box's edit field has the focus for its box.
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    if (std::wstring(name) == L"Edit" && GetParent(control) != nullptr) {
        return NameOf(GetParent(control));
    }
    return {};
}

std::string Text(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kTimeoutMs, &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, kTimeoutMs, &copied);
    text.resize(copied);
    return Narrow(text);
}

std::string Rect(const RECT& rect) {
    std::ostringstream out;
    out << "[" << rect.left << "," << rect.top << "," << rect.right - rect.left << ","
        << rect.bottom - rect.top << "]";
    return out.str();
}

// The control's rectangle in its parent's client area.
RECT PlaceInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Items(HWND combo) {
    std::string out = "[";
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        std::wstring item(length + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(length);
        out += (i > 0 ? "," : "") + Json(Narrow(item));
    }
    return out + "]";
}

std::string Layout() {
    HWND form = Form();
    RECT client{};
    GetClientRect(form, &client);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    wchar_t title[256] = {};
    GetWindowTextW(form, title, 256);
    RECT outer{};
    GetWindowRect(form, &outer);
    std::ostringstream out;
    out << "{\"title\":" << Json(Narrow(title)) << ",\"client\":" << Rect(client)
        << ",\"outer\":" << Rect(outer) << ",\"origin\":[" << origin.x << "," << origin.y << "]"
        << ",\"style\":" << GetWindowLongW(form, GWL_STYLE) << ",\"controls\":[";
    bool first = true;
    for (const layout::ControlRow& row : layout::Controls()) {
        HWND control = ControlNamed(row.name);
        if (control == nullptr) {
            continue;
        }
        wchar_t className[64] = {};
        GetClassNameW(control, className, 64);
        RECT screen{};
        GetWindowRect(control, &screen);
        out << (first ? "" : ",") << "{\"name\":" << Json(row.name)
            << ",\"class\":" << Json(Narrow(className)) << ",\"parent\":"
            << Json(GetParent(control) == form ? "Form1" : NameOf(GetParent(control)))
            << ",\"style\":" << GetWindowLongW(control, GWL_STYLE)
            << ",\"exstyle\":" << GetWindowLongW(control, GWL_EXSTYLE)
            << ",\"rect\":" << Rect(PlaceInParent(control)) << ",\"centre\":["
            << (screen.left + screen.right) / 2 << "," << (screen.top + screen.bottom) / 2 << "]"
            << ",\"text\":" << Json(Text(control)) << ",\"items\":" << Items(control) << "}";
        first = false;
    }
    out << "]}";
    return out.str();
}

std::string Focus() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(Form(), nullptr);
    if (!GetGUIThreadInfo(thread, &info) || info.hwndFocus == nullptr) {
        return "{\"focus\":null}";
    }
    return "{\"focus\":" + Json(NameOf(info.hwndFocus)) + "}";
}

std::string Ping(int count) {
    double longest = 0;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < count; ++i) {
        LARGE_INTEGER before{};
        LARGE_INTEGER after{};
        QueryPerformanceCounter(&before);
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(Form(), WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &result)) {
            return "{\"ok\":false}";
        }
        QueryPerformanceCounter(&after);
        const double ms = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                          static_cast<double>(frequency.QuadPart);
        longest = std::max(longest, ms);
        Sleep(20);
    }
    std::ostringstream out;
    out << "{\"ok\":true,\"longest\":" << longest << "}";
    return out.str();
}

std::string Table() {
    const layout::WindowLayout& window = layout::Window();
    std::ostringstream out;
    out << "{\"caption\":" << Json(window.caption) << ",\"client\":[" << window.clientLeft << ","
        << window.clientTop << "," << window.clientWidth << "," << window.clientHeight << "]"
        << ",\"interval\":" << window.timerInterval.count() << ",\"controls\":[";
    bool first = true;
    for (const layout::ControlRow& row : layout::Controls()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(row.name)
            << ",\"kind\":" << static_cast<int>(row.kind) << ",\"text\":" << Json(row.text)
            << ",\"rect\":[" << row.rect.left << "," << row.rect.top << "," << row.rect.width << ","
            << row.rect.height << "],\"face\":" << Json(row.font.face)
            << ",\"points\":" << row.font.points << ",\"tab\":" << row.tabIndex
            << ",\"focus\":" << (layout::TakesFocus(row.kind) ? "true" : "false") << ",\"items\":[";
        for (std::size_t i = 0; i < row.items.size(); ++i) {
            out << (i > 0 ? "," : "") << Json(row.items[i]);
        }
        out << "]}";
        first = false;
    }
    out << "]}";
    return out.str();
}

struct TopLevel {
    DWORD process;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<TopLevel*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == found->process && IsWindowVisible(window)) {
        found->windows.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> ProgramWindows() {
    TopLevel found{};
    GetWindowThreadProcessId(Form(), &found.process);
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

std::string WindowTitle(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return Narrow(title);
}

std::string Windows() {
    std::string out = "{\"titles\":[";
    bool first = true;
    for (HWND window : ProgramWindows()) {
        out += (first ? "" : ",") + Json(WindowTitle(window));
        first = false;
    }
    return out + "]}";
}

BOOL CALLBACK CollectTexts(HWND control, LPARAM data) {
    auto* texts = reinterpret_cast<std::string*>(data);
    *texts += (texts->empty() ? "" : ",") + Json(Text(control));
    return TRUE;
}

std::string Box() {
    for (HWND window : ProgramWindows()) {
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (std::wstring(className) == L"#32770") {
            std::string texts;
            EnumChildWindows(window, CollectTexts, reinterpret_cast<LPARAM>(&texts));
            PostMessageW(window, WM_COMMAND, IDOK, 0);
            return "{\"title\":" + Json(WindowTitle(window)) + ",\"texts\":[" + texts + "]}";
        }
    }
    return "{\"title\":null}";
}

// The text of the program's tooltip while one shows; null when none does.
std::string Tip() {
    for (HWND window : ProgramWindows()) {
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (std::wstring(className) == L"tooltips_class32" && IsWindowVisible(window)) {
            return "{\"tip\":" + Json(Text(window)) + "}";
        }
    }
    return "{\"tip\":null}";
}

std::string Version(const std::string& path) {
    const std::wstring file = Widen(path);
    DWORD ignored = 0;
    std::string data(GetFileVersionInfoSizeW(file.c_str(), &ignored), '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    wchar_t* product = nullptr;
    UINT productSize = 0;
    if (data.empty() ||
        !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) ||
        !VerQueryValueW(data.data(), L"\\StringFileInfo\\040504E2\\ProductVersion",
                        reinterpret_cast<void**>(&product), &productSize)) {
        return "{\"file\":null}";
    }
    std::ostringstream out;
    out << "{\"file\":\"" << HIWORD(fixed->dwFileVersionMS) << "." << LOWORD(fixed->dwFileVersionMS)
        << "." << HIWORD(fixed->dwFileVersionLS) << "." << LOWORD(fixed->dwFileVersionLS)
        << "\",\"product\":" << Json(Narrow(product)) << "}";
    return out.str();
}

// The probe's own window, which takes the activation from Form1 as another program's would.
HWND awayWindow = nullptr;

// Handles what the system sent to the probe's window, which has no loop of its own.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

std::string Away() {
    if (awayWindow == nullptr) {
        awayWindow = CreateWindowExW(0, L"STATIC", L"away", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600,
                                     400, 200, 100, nullptr, nullptr, nullptr, nullptr);
    }
    const bool ok = awayWindow != nullptr && SetForegroundWindow(awayWindow) != FALSE;
    PumpMessages();
    return ok ? "{\"ok\":true}" : "{\"ok\":false}";
}

std::string Back() {
    if (awayWindow != nullptr) {
        DestroyWindow(awayWindow);
        awayWindow = nullptr;
    }
    const bool ok = SetForegroundWindow(Form()) != FALSE;
    PumpMessages();
    return ok ? "{\"ok\":true}" : "{\"ok\":false}";
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string Answer(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    std::string argument;
    in >> command >> argument;
    if (command == "wait") {
        const DWORD until = GetTickCount() + static_cast<DWORD>(std::stod(argument) * 1000);
        const auto shown = [] { return Form() != nullptr && IsWindowVisible(Form()); };
        while (!shown() && GetTickCount() < until) {
            Sleep(100);
        }
        return shown() ? "{\"ok\":true}" : "{\"ok\":false}";
    }
    if (command == "clipboard") {
        std::string text;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                text = Narrow(static_cast<const wchar_t*>(GlobalLock(data)));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        return "{\"text\":" + Json(text) + "}";
    }
    if (command == "table") {
        return Table();
    }
    if (command == "version") {
        std::string path;
        std::getline(in >> std::ws, path);
        return Version(argument + (path.empty() ? "" : " " + path));
    }
    if (Form() == nullptr) {
        return "{\"error\":\"no window\"}";
    }
    if (command == "windows") {
        return Windows();
    }
    if (command == "box") {
        return Box();
    }
    if (command == "tip") {
        return Tip();
    }
    if (command == "layout") {
        return Layout();
    }
    if (command == "focus") {
        return Focus();
    }
    if (command == "ping") {
        return Ping(std::stoi(argument));
    }
    if (command == "away") {
        return Away();
    }
    if (command == "back") {
        return Back();
    }
    if (command == "minimize" || command == "restore") {
        ShowWindow(Form(), command == "minimize" ? SW_MINIMIZE : SW_RESTORE);
        PumpMessages();
        return "{\"ok\":true}";
    }
    if (command == "close") {
        PostMessageW(Form(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return "{\"ok\":true}";
    }
    HWND control = argument == "Form1" ? Form() : ControlNamed(argument);
    if (control == nullptr) {
        return "{\"error\":\"no control " + argument + "\"}";
    }
    if (command == "text") {
        return "{\"text\":" + Json(Text(control)) + "}";
    }
    if (command == "length") {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kTimeoutMs, &length);
        return "{\"length\":" + std::to_string(length) + "}";
    }
    if (command == "lines") {
        DWORD_PTR count = 0;
        DWORD_PTR first = 0;
        SendMessageTimeoutW(control, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, kTimeoutMs, &count);
        SendMessageTimeoutW(control, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, kTimeoutMs, &first);
        return "{\"count\":" + std::to_string(count) + ",\"first\":" + std::to_string(first) + "}";
    }
    if (command == "accessible") {
        return korvel::probe::Accessible(control);
    }
    if (command == "valuechanges") {
        double seconds = 0;
        in >> seconds;
        return korvel::probe::ValueChanges(control, seconds);
    }
    if (command == "click") {
        PostMessageW(control, BM_CLICK, 0, 0);
        return "{\"ok\":true}";
    }
    if (command == "set") {
        std::string path;
        std::getline(in >> std::ws, path);
        const std::wstring text = Widen(FileText(path));
        DWORD_PTR result = 0;
        const bool sent =
            SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                SMTO_NORMAL, kTimeoutMs, &result) != 0;
        return sent ? "{\"ok\":true}" : "{\"ok\":false}";
    }
    return "{\"error\":\"unknown command\"}";
}

}  // namespace

int main() {
    // Reads the window in the screen's own pixels, whatever its DPI.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::cout << Answer(line) << std::endl;
    }
    return 0;
}
