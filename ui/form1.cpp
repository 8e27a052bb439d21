/*
 * Builds the main window widget by widget and routes its events to core::Terminal. Helpers turn
 * twip rectangles into pixels and pick fonts with fallbacks; the constructor creates settings,
 * panes and buttons in a fixed order, chains the tab order, then binds signals and starts a 100 ms
 * timer. The timer pulls received bytes into the receive pane, the send pane forwards each edit,
 * and both closing paths end in CloseOnce so the terminal is shut down once.
 */
#include "form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtMath>

#include "cp1250_text.h"
#include "receive_pane.h"
#include "send_pane_tail.h"
#include "wrapping_button.h"

// The icons live in this static library, so their resource is registered by hand.
static void InitIconResource() {
    Q_INIT_RESOURCE(korvel);
}

namespace korvel::ui {

namespace {

// Positions and sizes are kept in twips, 15 to the pixel at 96 dots per inch.
QRect Twips(int left, int top, int width, int height) {
    // Integer division drops remainders: Twips(120, 360, 1215, 330) gives x 8, y 24, width 81,
    // height 22 pixels.
    return {left / 15, top / 15, width / 15, height / 15};
}

// "Arial" where it is installed, else its metric twin.
QFont Arial(qreal points) {
    QFont font;
    // Qt tries the families in list order and takes the first one installed.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

// "MS Sans Serif" 13.5 where it is installed, else the nearest sans face with Czech letters.
QFont MsSansSerif() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.5);
    font.setWeight(QFont::Normal);
    return font;
}

QIcon ProgramIcon() {
    // The resource must be registered before the files are looked up, so each call registers it
    // first.
    InitIconResource();
    QIcon icon;
    for (int size : {16, 32, 48}) {
        // One image per size, for example :/icons/korvel-32.png at 32 by 32, so the platform can
        // pick the size it needs.
        icon.addFile(QStringLiteral(":/icons/korvel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// One settings field: its object name, the text shown at start, the list, and its top edge in
// twips.
struct ComboSetup {
    const char* name;
    const char* text;
    QStringList items;
    int top;
};

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// The stand-in faces run a little wider than the ones the layout was drawn for, and two captions
// would lose their last letters: a label grows to the right, into free space, until its text fits.
void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    const int needed = qCeil(QFontMetricsF(label->font()).horizontalAdvance(text));
    // Only grows: a label wide enough already keeps its width, even for a shorter text.
    if (needed > label->width()) {
        label->resize(needed, label->height());
    }
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = Place(new QLabel(parent), name, geometry);
    label->setFont(Arial(8.25));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetCaption(label, text);
    return label;
}

WrappingButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return Place(new WrappingButton(text, parent), name, geometry);
}

}  // namespace

Form1::Form1(core::Terminal& terminal, QWidget* parent) : QWidget(parent), terminal_(terminal) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString(40, u' ') + QStringLiteral("KORVEL "));
    setWindowIcon(ProgramIcon());
    setGeometry(124, 88, 511, 433);  // the client area; the window manager adds the frame

    frame1_ = Place(new QFrame(this), "Frame1", Twips(120, 0, 7455, 6375));
    frame1_->setFrameStyle(QFrame::Box | QFrame::Sunken);

    // Created in this order so that the panes lie on top of the captions that reach into them.
    BuildSettings();
    BuildPanes();
    BuildButtons();
    SetTabOrder();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // Every 100 ms Tick polls the terminal for received bytes.
    timer1_->setInterval(100);
    BindEvents();
    timer1_->start();
    // Keyboard input starts in the send pane.
    text1_->setFocus();
}

void Form1::BuildSettings() {
    const std::array<ComboSetup, 6> setups{{
        {"Combo1", "1 COM1", {"1 COM1", "2 COM2", "3 COM3", "4 COM4"}, 360},
        {"Combo2",
         "1200",
         {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "115200"},
         720},
        {"Combo3", "0 no parity", {"0 no", "1 odd", "2 even", "3 mark", "4 space"}, 1080},
        {"Combo4", "8 bits ", {"5 bits", "6 bits", "7 bits", "8 bits "}, 1440},
        {"Combo5", "0 stop1", {"0 stop1", "1 stop1.5", "2 stop2"}, 1800},
        {"Combo6", "1 buffer", {"1 buffer", "100 bufer", "10000 buf"}, 2160},
    }};
    for (std::size_t i = 0; i < setups.size(); ++i) {
        const ComboSetup& setup = setups[i];
        // All six share left edge and size; tops step by 360 twips, 24 pixels, from 360 to 2160.
        auto* combo = Place(new QComboBox(frame1_), setup.name, Twips(120, setup.top, 1215, 330));
        combo->setFont(Arial(8.25));
        combo->setEditable(true);
        // The lists never change, and the field takes the typed text as it is.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->addItems(setup.items);
        const QString text = QString::fromUtf8(setup.text);
        // findText gives -1 for a text not in the list, such as "0 no parity" against "0 no",
        // which leaves no item selected; "1200" selects index 2. setEditText then shows the start
        // text either way.
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        combo->setEditText(text);
        // combos_ keeps the list order, which OpenPortClicked uses to fill the six setting texts
        // by index.
        combos_[i] = combo;
    }
}

void Form1::BuildPanes() {
    label1_ =
        MakeLabel(frame1_, "Label1", FromCp1250(core::kStatusNotOpen), Twips(360, 3600, 1095, 255));
    label2_ = MakeLabel(frame1_, "Label2", QStringLiteral("Zápis do PICAXE"),
                        Twips(1920, 480, 1215, 255));
    label5_ =
        MakeLabel(frame1_, "Label5", QStringLiteral("Čtení z PICAXE"), Twips(3720, 480, 1095, 255));

    text1_ = Place(new QPlainTextEdit(frame1_), "Text1", Twips(1920, 720, 1215, 4575));
    text1_->setFont(MsSansSerif());
    text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setTabChangesFocus(true);

    // The receive pane is built on the terminal's display and is told of changes through
    // ContentAppended and ContentReplaced.
    text4_ =
        Place(new ReceivePane(terminal_.Display(), frame1_), "Text4", Twips(3600, 720, 3615, 4575));
    text4_->setFont(MsSansSerif());
}

void Form1::BuildButtons() {
    command1_ =
        MakeButton(frame1_, "Command1", QStringLiteral("Otevřít COM"), Twips(240, 2880, 1095, 375));
    command1_->setFont(Arial(8.25));
    command6_ = MakeButton(frame1_, "Command6", QStringLiteral("ULOŽIT ČTENÍ Z PICAXE"),
                           Twips(240, 4200, 1455, 735));
    command6_->setFont(Arial(8.25));
    // Command5 keeps the window's default font.
    command5_ =
        MakeButton(frame1_, "Command5", QStringLiteral("Smazat vše"), Twips(240, 5400, 1095, 735));
    command2_ = MakeButton(frame1_, "Command2", QStringLiteral("Smazat zápis"),
                           Twips(2040, 5520, 975, 615));
    command2_->setFont(Arial(9));
    command4_ = MakeButton(frame1_, "Command4", QStringLiteral("Smazat čtení"),
                           Twips(4200, 5520, 975, 615));
    command4_->setFont(Arial(9));
    command3_ = MakeButton(frame1_, "Command3", QStringLiteral("Ukončit program"),
                           Twips(6120, 5520, 1095, 615));
    command3_->setFont(Arial(9.75));
}

void Form1::SetTabOrder() {
    const std::array<QWidget*, 14> order{text1_,     text4_,     command2_,  command1_,  combos_[5],
                                         combos_[4], combos_[3], combos_[2], combos_[1], combos_[0],
                                         command3_,  command4_,  command5_,  command6_};
    // Each pair links one widget to the next, so Tab goes from the send pane to the receive pane,
    // two buttons, the combos from last to first, then the remaining buttons.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void Form1::BindEvents() {
    connect(command1_, &QPushButton::clicked, this, &Form1::OpenPortClicked);
    connect(command2_, &QPushButton::clicked, this, &Form1::ClearSendPane);
    connect(command3_, &QPushButton::clicked, this, &Form1::QuitProgram);
    connect(command4_, &QPushButton::clicked, this, &Form1::ClearReceivePane);
    connect(command5_, &QPushButton::clicked, this, &Form1::ClearBothPanes);
    connect(command6_, &QPushButton::clicked, this, &Form1::SaveCaptureClicked);
    // Runs at once inside whatever changed the text, the clear commands included.
    connect(text1_, &QPlainTextEdit::textChanged, this,
            [this] { terminal_.SendTypedByte(SendPaneTail(*text1_->document())); });
    connect(timer1_, &QTimer::timeout, this, &Form1::Tick);
}

void Form1::OpenPortClicked() {
    // bytes holds the converted strings until the function returns, so texts[i] can refer to them
    // through the OpenPort call.
    std::array<std::string, 6> bytes;
    core::SettingTexts texts;
    for (std::size_t i = 0; i < combos_.size(); ++i) {
        bytes[i] = ToCp1250(combos_[i]->currentText());
        texts[i] = bytes[i];
    }
    // The status label shows whatever OpenPort returns, widened if the new text needs it.
    SetCaption(label1_, FromCp1250(terminal_.OpenPort(texts)));
}

void Form1::SaveCaptureClicked() {
    const core::SaveResult result = terminal_.SaveCapture();
    // A successful save shows nothing; a failed one shows the terminal's message.
    if (!result.ok) {
        QMessageBox::warning(this, QStringLiteral("Uložení se nezdařilo"),
                             QString::fromStdString(result.message));
    }
}

void Form1::Tick() {
    // The receive pane is refreshed only on ticks that read at least one byte.
    if (terminal_.PollReceived().bytesRead > 0) {
        text4_->ContentAppended();
    }
}

void Form1::ClearSendPane() {
    text1_->setPlainText(QString());
}

void Form1::ClearReceivePane() {
    // The terminal's content is cleared first, then the pane is told to redraw from it.
    terminal_.ClearReceivePane();
    text4_->ContentReplaced();
}

void Form1::ClearBothPanes() {
    // The send pane is left holding a single space rather than empty, which is one more edit
    // passed on through textChanged.
    text1_->setPlainText(QStringLiteral(" "));
    ClearReceivePane();
}

void Form1::QuitProgram() {
    CloseOnce();
    // Stopping the timer keeps Tick from polling a terminal that has been shut down.
    timer1_->stop();
    // exit(), not quit(): quit() would close the window and run the close sequence again.
    QCoreApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent* event) {
    CloseOnce();
    timer1_->stop();
    // Accepting lets the window close.
    event->accept();
}

void Form1::CloseOnce() {
    // closed_ lets QuitProgram and closeEvent both call this while Shutdown runs only once.
    if (closed_) {
        return;
    }
    closed_ = true;
    terminal_.Shutdown();
}

}  // namespace korvel::ui
