#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "form1.h"
#include "rs232_loader.h"
#include "system_text_win.h"
#include "terminal.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int show) {
    // Held while the program runs, so that its installer and uninstaller can tell (the same name
    // is in packaging/windows/korvel.nsi.in); the system lets go of it when the program ends.
    [[maybe_unused]] const HANDLE running = CreateMutexW(nullptr, FALSE, L"KORVEL.running");
    korvel::serial::Rs232Loader library(korvel::serial::kLibraryName,
                                        korvel::serial::ProgramFolder());
    if (!library.Loaded()) {
        // The window still opens; every open then shows "COM CHYBA". A program without a console
        // says why to a debugger.
        OutputDebugStringW(korvel::platform::Widen("KORVEL: " + library.Error()).c_str());
    }
    korvel::core::SystemClock clock;
    korvel::core::Terminal terminal(library, clock);
    korvel::ui::Form1 form(terminal);
    if (!form.Create(instance, show)) {
        MessageBoxW(nullptr, korvel::platform::Widen(form.Error()).c_str(), L"KORVEL",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    MSG message;
    while (!form.Ended() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!form.PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
