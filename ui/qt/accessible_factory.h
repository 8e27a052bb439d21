#pragma once

namespace korvel::ui {

// Makes Qt describe the window's own widgets to screen readers as what they are, where Qt's
// defaults would not: Form1, a plain widget, as a window; Frame1, the frame around the
// controls, as a panel rather than a second window; the receive pane, drawn by our own code, as
// a read-only text (ReceivePaneAccessible). Safe to call more than once.
void InstallAccessibleFactory();

}  // namespace korvel::ui
