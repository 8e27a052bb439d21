#include "form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtMath>

#include "accessible_factory.h"
#include "cp1250_text.h"
#include "port_box_tip.h"
#include "receive_pane.h"
#include "send_pane.h"
#include "wrapping_button.h"

// The icons live in this static library, so their resource is registered by hand.
static void InitIconResource() {
    Q_INIT_RESOURCE(korvel);
}

namespace korvel::ui {

namespace {

using layout::Control;
using layout::ControlKind;
using layout::ControlRow;

// The layout's twips are drawn for 96 dots per inch, 15 to the pixel; Qt scales its pixels for
// screens of higher resolution itself.
constexpr int kDesignDpi = 96;

QRect Pixels(const layout::TwipsRect& rect) {
    const layout::PixelRect pixels = layout::Pixels(rect, kDesignDpi);
    return {pixels.left, pixels.top, pixels.width, pixels.height};
}

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The table's face where it is installed, else a sans face of the same metrics or the nearest
// one that has the Czech letters.
QFont Font(const layout::FontSetting& setting) {
    QFont font;
    QStringList faces{Text(setting.face), QStringLiteral("Liberation Sans")};
    if (setting.face != "Arial") {
        faces << QStringLiteral("DejaVu Sans");
    }
    font.setFamilies(faces);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(setting.points);
    font.setWeight(QFont::Normal);
    return font;
}

QIcon ProgramIcon() {
    InitIconResource();
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/icons/korvel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// The stand-in faces run a little wider than the ones the layout was drawn for, and two captions
// would lose their last letters: a label grows to the right, into free space, until its text fits.
void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    const int needed = qCeil(QFontMetricsF(label->font()).horizontalAdvance(text));
    if (needed > label->width()) {
        label->resize(needed, label->height());
    }
}

QComboBox* MakeComboBox(QWidget* parent, const ControlRow& row) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // The lists never change, and the field takes the typed text as it is.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    for (std::string_view item : row.items) {
        combo->addItem(Text(item));
    }
    const QString text = Text(row.text);
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
    return combo;
}

// On Linux Qt reads out a combo box by its value alone and takes its name from a label linked to
// it (labelled-by), which the window has none of: a label that is never shown gives the link.
void NameComboBox(QComboBox* combo, const ControlRow& row) {
    auto* name = new QLabel(Text(row.accessibleName), combo->parentWidget());
    name->setObjectName(Text(row.name) + QStringLiteral("Name"));
    name->setBuddy(combo);
    name->hide();
    // The field inside takes the focus when the box is tabbed to.
    if (QLineEdit* field = combo->lineEdit()) {
        field->setAccessibleName(name->text());
    }
}

QLabel* MakeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

Form1::Form1(core::Terminal& terminal, QWidget* parent) : QWidget(parent), terminal_(terminal) {
    InstallAccessibleFactory();
    const layout::WindowLayout& window = layout::Window();
    setObjectName(Text(window.name));
    setWindowTitle(Text(window.caption));
    setAccessibleName(Text(window.accessibleName));
    setWindowIcon(ProgramIcon());
    // The client area; the window manager adds the frame.
    setGeometry(
        Pixels({window.clientLeft, window.clientTop, window.clientWidth, window.clientHeight}));

    BuildControls();
    SetTabOrder();

    timer_ = new QTimer(this);
    timer_->setObjectName(Text(window.timerName));
    timer_->setInterval(window.timerInterval);
    drainTimer_ = new QTimer(this);
    drainTimer_->setSingleShot(true);
    drainTimer_->setTimerType(Qt::PreciseTimer);
    drainTimer_->setInterval(core::kNextSliceDelay);
    BindEvents();
    timer_->start();
    sendPane_->setFocus();
}

// Every control of the table, in its order, so that the panes lie on top of the captions that
// reach into them.
void Form1::BuildControls() {
    for (const ControlRow& row : layout::Controls()) {
        QWidget* parent = row.role == Control::kFrame ? static_cast<QWidget*>(this) : frame_;
        QWidget* widget = nullptr;
        switch (row.kind) {
            case ControlKind::kFrame:
                frame_ = new QFrame(parent);
                frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
                widget = frame_;
                break;
            case ControlKind::kComboBox:
                widget = MakeComboBox(parent, row);
                break;
            case ControlKind::kPushButton:
                widget = new WrappingButton(Text(row.text), parent);
                break;
            case ControlKind::kLabel:
                widget = MakeLabel(parent);
                break;
            case ControlKind::kSendPane:
                widget = sendPane_ = new SendPane(parent);
                break;
            case ControlKind::kReceivePane:
                widget = receivePane_ = new ReceivePane(terminal_.Display(), parent);
                break;
        }
        controls_[static_cast<std::size_t>(row.role)] = widget;
        widget->setObjectName(Text(row.name));
        widget->setGeometry(Pixels(row.rect));
        if (!row.font.face.empty()) {
            widget->setFont(Font(row.font));
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            SetCaption(label, Text(row.text));
        }
        if (!row.accessibleName.empty()) {
            widget->setAccessibleName(Text(row.accessibleName));
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            NameComboBox(combo, row);
        }
    }
    for (const layout::CaptionOf& caption : layout::kPaneCaptions) {
        Find<QLabel>(caption.caption)->setBuddy(Find<QWidget>(caption.labelled));
    }
    for (std::size_t i = 0; i < layout::kSettingCombos.size(); ++i) {
        settingBoxes_[i] = Find<QComboBox>(layout::kSettingCombos[i]);
    }
    openButton_ = Find<WrappingButton>(Control::kOpenButton);
    saveButton_ = Find<WrappingButton>(Control::kSaveButton);
    clearBothButton_ = Find<WrappingButton>(Control::kClearBothButton);
    clearSendButton_ = Find<WrappingButton>(Control::kClearSendButton);
    clearReceiveButton_ = Find<WrappingButton>(Control::kClearReceiveButton);
    quitButton_ = Find<WrappingButton>(Control::kQuitButton);
    statusLabel_ = Find<QLabel>(Control::kStatusLabel);
}

void Form1::SetTabOrder() {
    const auto order = layout::TabOrder();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(Find<QWidget>(order[i - 1]), Find<QWidget>(order[i]));
    }
}

void Form1::BindEvents() {
    connect(openButton_, &QPushButton::clicked, this, &Form1::OpenPortClicked);
    connect(clearSendButton_, &QPushButton::clicked, this, &Form1::ClearSendPane);
    connect(quitButton_, &QPushButton::clicked, this, &Form1::QuitProgram);
    connect(clearReceiveButton_, &QPushButton::clicked, this, &Form1::ClearReceivePane);
    connect(clearBothButton_, &QPushButton::clicked, this, &Form1::ClearBothPanes);
    connect(saveButton_, &QPushButton::clicked, this, &Form1::SaveCaptureClicked);
    // Runs at once inside whatever changed the text, the clear commands included.
    connect(sendPane_, &SendPane::Change, this,
            [this] { terminal_.SendTypedByte(sendPane_->Tail()); });
    connect(timer_, &QTimer::timeout, this, &Form1::Tick);
    connect(drainTimer_, &QTimer::timeout, this, &Form1::Tick);
    new PortBoxTip(settingBoxes_[0], [this] { return terminal_.PortOverview(); });
}

void Form1::OpenPortClicked() {
    std::array<std::string, 6> bytes;
    core::SettingTexts texts;
    for (std::size_t i = 0; i < settingBoxes_.size(); ++i) {
        bytes[i] = ToCp1250(settingBoxes_[i]->currentText());
        texts[i] = bytes[i];
    }
    const core::Terminal::OpenStatus status = terminal_.OpenPort(texts);
    SetCaption(statusLabel_, FromCp1250(status.text));
    // Label1 keeps the designed text; the reason, when the library knows one, is its tooltip.
    statusLabel_->setToolTip(QString::fromStdString(status.reason));
}

void Form1::SaveCaptureClicked() {
    const core::SaveResult result = terminal_.SaveCapture();
    if (!result.ok) {
        QMessageBox::warning(this, QStringLiteral("Uložení se nezdařilo"),
                             QString::fromStdString(result.message));
    }
}

void Form1::Tick() {
    const core::TickAction action = terminal_.Tick();
    if (action.repaint != core::PaneRepaint::kNone) {
        receivePane_->ContentAppended(action.repaint == core::PaneRepaint::kNow);
    }
    if (action.nextSliceSoon) {
        // Restarting a pending timer keeps a single chain of slices.
        drainTimer_->start();
    }
}

void Form1::ClearSendPane() {
    sendPane_->setPlainText(QString());
}

void Form1::ClearReceivePane() {
    receivePane_->ContentClearing();
    terminal_.ClearReceivePane();
    receivePane_->ContentReplaced();
}

void Form1::ClearBothPanes() {
    sendPane_->setPlainText(QStringLiteral(" "));
    ClearReceivePane();
}

void Form1::QuitProgram() {
    Quit(0);
}

void Form1::Quit(int exitStatus) {
    Shutdown();
    // exit(), not quit(): quit() would close the window and run the close sequence again.
    QCoreApplication::exit(exitStatus);
}

void Form1::closeEvent(QCloseEvent* event) {
    Shutdown();
    event->accept();
}

void Form1::Shutdown() {
    timer_->stop();
    drainTimer_->stop();
    terminal_.Shutdown();
}

}  // namespace korvel::ui
