#include <QApplication>
#include <cstdio>

#include "form1.h"
#include "rs232_loader.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
