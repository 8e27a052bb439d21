#include <QApplication>
#include <cstdio>
#include <optional>

#include "czech_translation.h"
#include "display_check.h"
#include "form1.h"
#include "quit_signals.h"
#include "rs232_loader.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
    std::optional<korvel::ui::DisplayCheck> displayCheck(std::in_place);
    QApplication app(argc, argv);
    displayCheck.reset();
    // From here on a kill, a logout or Ctrl+C closes the port the way the quit button does.
    korvel::ui::QuitSignals quitSignals;
    if (!korvel::ui::InstallCzechTranslation(app)) {
        // The window's own texts are Czech anyway; only Qt's menus and buttons stay English.
        std::fprintf(stderr, "korvel: Qt's Czech translation (qtbase_cs.qm) is not installed\n");
    }
    korvel::serial::Rs232Loader library(korvel::serial::kLibraryName,
                                        korvel::serial::ProgramFolder());
    if (!library.Loaded()) {
        // The window still opens; every open then shows "COM CHYBA".
        std::fprintf(stderr, "korvel: %s\n", library.Error().c_str());
    }
    korvel::core::SystemClock clock;
    korvel::core::Terminal terminal(library, clock);
    korvel::ui::Form1 form(terminal);
    // Ended by a signal, the program says so in its status as a shell does: 128 and its number.
    QObject::connect(&quitSignals, &korvel::ui::QuitSignals::Requested, &form,
                     [&form](int signalNumber) { form.Quit(128 + signalNumber); });
    form.show();
    return app.exec();
}
