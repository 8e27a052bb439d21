#include <QApplication>
#include <cstdio>

#include "czech_translation.h"
#include "form1.h"
#include "rs232_loader.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    form.show();
    return app.exec();
}
