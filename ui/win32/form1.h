#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <string>

#include "form1_layout.h"
#include "port_box_tip.h"
#include "terminal.h"
#include "window_fonts.h"

namespace korvel::ui {

class ReceivePane;

// The program's one window on the Win32 API. It builds the controls of the layout table at their
// fixed places, in pixels at the window's DPI, and binds their events to the terminal logic; the
// state and every decision stay in core::Terminal.
class Form1 {
public:
    explicit Form1(core::Terminal& terminal);
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Creates and shows the window; false (with the system's reason in Error()) when it cannot.
    bool Create(HINSTANCE instance, int show);
    const std::string& Error() const { return error_; }
    HWND Handle() const { return hwnd_; }

    // One message of the thread's loop: the dialog manager's keys (Tab) first.
    bool PreTranslate(MSG& msg);
    // The quit button was pressed: the loop takes no further message.
    bool Ended() const { return ended_; }

private:
    static bool Register(HINSTANCE instance);
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void SetIcons(HINSTANCE instance);
    // The status label's tooltip, which holds why the last open failed.
    void MakeStatusTip(HINSTANCE instance);
    void SetStatusTip(const std::string& utf8);
    void BuildControls();
    HWND MakeControl(const layout::ControlRow& row);
    // Places every control and gives it its font for `dpi`.
    void Layout(UINT dpi);

    void Command(int id, int code);
    void OpenPortClicked();
    void SaveCaptureClicked();
    // A tick of Timer1, or a slice of a drain that goes on after its tick: the terminal says
    // whether the pane repaints now or later and whether the next slice follows at once.
    void Tick();
    // The control with the focus when the window is left, and the focus given back to it.
    void NoteFocus();
    void RestoreFocus();
    void SendPaneChanged();
    // Sets the send pane's text, then runs the send rule once even where the control raises no
    // change for a text the program sets.
    void SetSendPaneText(const wchar_t* text);
    void ClearSendPane();
    void ClearReceivePane();
    void ClearBothPanes();
    void QuitProgram();

    HWND ControlOf(layout::Control control) const {
        return controls_[static_cast<std::size_t>(control)];
    }

    core::Terminal& terminal_;
    HWND hwnd_ = nullptr;
    std::string error_;
    bool ended_ = false;
    bool sendPaneChanged_ = false;
    UINT dpi_ = 96;
    WindowFonts fonts_;

    std::array<HWND, layout::kControlCount> controls_{};
    HWND frame_ = nullptr;
    std::array<HWND, 6> settingBoxes_{};  // port, baud rate, parity, data bits, stop bits, buffer
    HWND statusLabel_ = nullptr;
    HWND statusTip_ = nullptr;
    std::wstring statusTipText_;  // the tooltip keeps a pointer to it
    HWND sendPane_ = nullptr;
    HWND lastFocus_ = nullptr;
    ReceivePane* receivePane_ = nullptr;
    PortBoxTip portBoxTip_;
};

}  // namespace korvel::ui
