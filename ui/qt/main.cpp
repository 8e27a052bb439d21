#include <QApplication>
#include <chrono>
#include <optional>

#include "czech_translation.h"
#include "display_check.h"
#include "form1.h"
#include "message_stream.h"
#include "quit_signals.h"
#include "rs232_loader.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
    korvel::ui::IgnoreBrokenPipes();
    // Every line for the standard error stream goes through a thread of its own: a stream that
    // takes nothing (a terminal stopped with Ctrl+S) must not stop the window.
    korvel::ui::MessageStream& messages = korvel::ui::MessageStream::Instance();
    korvel::ui::MessageStream::TakeQtMessages();
    std::optional<korvel::ui::DisplayCheck> displayCheck(std::in_place);
    QApplication app(argc, argv);
    displayCheck.reset();
    // From here on a kill, a logout or Ctrl+C closes the port the way the quit button does.
    korvel::ui::QuitSignals quitSignals;
    if (!korvel::ui::InstallCzechTranslation(app)) {
        // The window's own texts are Czech anyway; only Qt's menus and buttons stay English.
        messages.Write("korvel: Qt's Czech translation (qtbase_cs.qm) is not installed");
    }
    korvel::serial::Rs232Loader library(korvel::serial::kLibraryName,
                                        korvel::serial::ProgramFolder());
    if (!library.Loaded()) {
        // The window still opens; every open then shows "COM CHYBA".
        messages.Write("korvel: " + library.Error());
    }
    korvel::core::SystemClock clock;
    korvel::core::Terminal terminal(library, clock);
    korvel::ui::Form1 form(terminal);
    // Ended by a signal, the program says so in its status as a shell does: 128 and its number.
    QObject::connect(&quitSignals, &korvel::ui::QuitSignals::Requested, &form,
                     [&form](int signalNumber) { form.Quit(128 + signalNumber); });
    form.show();
    const int status = app.exec();
    // The last lines get a moment to go out; a stream that takes nothing does not hold the end.
    messages.WaitUntilWritten(std::chrono::milliseconds(500));
    return status;
}
