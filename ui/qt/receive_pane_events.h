#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstddef>
#include <utility>

#include "receive_text_model.h"

class QWidget;

namespace korvel::ui {

// Tells a screen reader what changed in the receive pane: text that arrived, a clear, the caret
// and the selection. Nothing is done unless a reader is listening (QAccessible::isActive()), so a
// flood costs nothing more without one. With one, what arrives is told at most once a tick, as
// one text-inserted event carrying the end of what arrived (ReceiveTextModel::Appended), which is
// what a reader speaks; a flood of slices between ticks is one event, not one per slice.
class ReceivePaneEvents {
public:
    ReceivePaneEvents(QWidget& pane, const core::DisplayStore& store);

    // After bytes were appended to the store.
    void Appended();
    // Before the store is cleared: tells what is removed (at most its first
    // ReceiveTextModel::kMaxEventText characters).
    void Clearing();
    // After the store's text was replaced: tells the new text (bounded) as inserted.
    void Replaced();
    void CaretMoved(std::size_t caret, std::pair<std::size_t, std::size_t> selection);

    static constexpr int kIntervalMs = 100;

private:
    void Flush();

    QWidget& pane_;
    const core::DisplayStore& store_;
    core::ReceiveTextModel model_;
    QTimer timer_;
    QElapsedTimer sinceFlush_;
    std::size_t told_ = 0;  // the character count a reader was last told of
    std::pair<std::size_t, std::size_t> selection_{};
};

}  // namespace korvel::ui
