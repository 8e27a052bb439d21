#pragma once

#include <QWidget>
#include <array>

#include "terminal.h"

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace korvel::ui {

class ReceivePane;
class WrappingButton;

// The program's one window. It builds the controls at their fixed places and binds their events to
// the terminal logic; the state and every decision stay in core::Terminal.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(core::Terminal& terminal, QWidget* parent = nullptr);

protected:
    // The close box, the system menu or the keyboard: the close sequence, then the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildSettings();
    void BuildPanes();
    void BuildButtons();
    void SetTabOrder();
    void BindEvents();

    void OpenPortClicked();
    void SaveCaptureClicked();
    void Tick();
    void ClearSendPane();
    void ClearReceivePane();
    void ClearBothPanes();
    void QuitProgram();
    // Runs the close sequence unless it already ran.
    void CloseOnce();

    core::Terminal& terminal_;
    bool closed_ = false;

    QFrame* frame1_ = nullptr;
    std::array<QComboBox*, 6> combos_{};
    WrappingButton* command1_ = nullptr;
    WrappingButton* command2_ = nullptr;
    WrappingButton* command3_ = nullptr;
    WrappingButton* command4_ = nullptr;
    WrappingButton* command5_ = nullptr;
    WrappingButton* command6_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label5_ = nullptr;
    QPlainTextEdit* text1_ = nullptr;
    ReceivePane* text4_ = nullptr;
    QTimer* timer1_ = nullptr;
};

}  // namespace korvel::ui
