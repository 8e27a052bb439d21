#include "quit_signals.h"

namespace korvel::ui {

// Windows has none of these signals for a window program: a logout or a shutdown asks the window
// to close, and the window's close path runs the quit sequence. Nothing listens here.
struct QuitSignals::Pipe {};

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}

QuitSignals::~QuitSignals() = default;

bool QuitSignals::Listening() const {
    return false;
}

}  // namespace korvel::ui
