#pragma once

#include <QWidget>
#include <array>

#include "form1_layout.h"
#include "terminal.h"

class QComboBox;
class QFrame;
class QLabel;
class QTimer;

namespace korvel::ui {

class ReceivePane;
class SendPane;
class WrappingButton;

// The program's one window. It builds the controls of the layout table at their fixed places and
// binds their events to the terminal logic; the state and every decision stay in core::Terminal.
// The controls carry the table's names as object names, by which tests and tools find them.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(core::Terminal& terminal, QWidget* parent = nullptr);

    // What Command3 does: the close sequence (unless it already ran), then the program's event
    // loop ends at once with `exitStatus`, without the window's close handling.
    void Quit(int exitStatus);

protected:
    // The close box, the system menu or the keyboard: the close sequence, then the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void SetTabOrder();
    void BindEvents();

    void OpenPortClicked();
    void SaveCaptureClicked();
    // A tick of Timer1, or a slice of a drain that goes on after its tick: the terminal says
    // whether the pane repaints now or later and whether the next slice follows at once.
    void Tick();
    void ClearSendPane();
    void ClearReceivePane();
    void ClearBothPanes();
    void QuitProgram();
    // The timers stop, and the terminal runs the close sequence (the first time only).
    void Shutdown();
    // The control built for a row of the layout table.
    template <typename Widget>
    Widget* Find(layout::Control control) const {
        return qobject_cast<Widget*>(controls_[static_cast<std::size_t>(control)]);
    }

    core::Terminal& terminal_;

    std::array<QWidget*, layout::kControlCount> controls_{};
    QFrame* frame_ = nullptr;
    std::array<QComboBox*, 6>
        settingBoxes_{};  // port, baud rate, parity, data bits, stop bits, buffer
    WrappingButton* openButton_ = nullptr;
    WrappingButton* saveButton_ = nullptr;
    WrappingButton* clearBothButton_ = nullptr;
    WrappingButton* clearSendButton_ = nullptr;
    WrappingButton* clearReceiveButton_ = nullptr;
    WrappingButton* quitButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    SendPane* sendPane_ = nullptr;
    ReceivePane* receivePane_ = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* drainTimer_ = nullptr;
};

}  // namespace korvel::ui
