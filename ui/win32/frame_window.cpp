/*
 * Registers the frame window class. Its procedure hands child notifications and colour requests up
 * to the frame's own parent, ignores close requests, and paints an etched border over its whole
 * client area; every other message gets the default handling.
 */
#include "frame_window.h"

#include "control_ids.h"

namespace korvel::ui {

namespace {

LRESULT CALLBACK FrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
            // The frame is the children's parent, so without this the main window would never see
            // their commands or colour their controls.
            return SendMessageW(GetParent(hwnd), message, wParam, lParam);
        case WM_CLOSE:
            // A multi-line edit box asks its parent to close on Escape; the frame never closes.
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            RECT client;
            GetClientRect(hwnd, &client);
            DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
            EndPaint(hwnd, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterFrameClass(HINSTANCE instance) {
    WNDCLASSEXW frameClass{};
    frameClass.cbSize = sizeof(frameClass);
    frameClass.lpfnWndProc = FrameProcedure;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    frameClass.lpszClassName = kFrameClass;
    // Registering twice is not an error: a class that already exists counts as success.
    return RegisterClassExW(&frameClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace korvel::ui
