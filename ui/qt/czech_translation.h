#pragma once

class QCoreApplication;

namespace korvel::ui {

// Installs Qt's own Czech translation (qtbase_cs from Qt's translations folder) in the
// application, whatever the user's locale: the window's texts are Czech in every locale, and so
// are the menus and buttons that Qt's widgets bring along (a text box's context menu, a message
// box's buttons). Returns false when the translation is not installed; Qt then shows its own
// English texts.
bool InstallCzechTranslation(QCoreApplication& application);

}  // namespace korvel::ui
