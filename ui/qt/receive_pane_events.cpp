/*
 * Sends the receive pane's changes to a screen reader as Qt accessibility events. Appended
 * throttles with a single-shot timer and an elapsed timer so that Flush runs at most once per
 * kIntervalMs. Flush sends one insert event for what the model finds past told_. Clearing and
 * Replaced cancel a pending flush, and Replaced resets told_ so the new text is told from its
 * start.
 */
#include "receive_pane_events.h"

#include <QAccessible>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace korvel::ui {

namespace {

int ToInt(std::size_t offset) {
    return static_cast<int>(std::min<std::size_t>(offset, INT_MAX));
}

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ReceivePaneEvents::ReceivePaneEvents(QWidget& pane, const core::DisplayStore& store)
    : pane_(pane), store_(store), model_(store), told_(store.Size()) {
    timer_.setSingleShot(true);
    // The pane is the connection's context, so the lambda is disconnected once the pane is
    // destroyed.
    QObject::connect(&timer_, &QTimer::timeout, &pane_, [this] { Flush(); });
    sinceFlush_.start();
}

void ReceivePaneEvents::Appended() {
    // A pending timer's flush will also pick up these bytes, so nothing more is scheduled.
    if (!QAccessible::isActive() || timer_.isActive()) {
        return;
    }
    // Example: with the last flush 30 ms ago the timer waits 70 ms; at 120 ms ago it flushes at
    // once.
    const qint64 wait = kIntervalMs - sinceFlush_.elapsed();
    if (wait <= 0) {
        Flush();
    } else {
        timer_.start(static_cast<int>(wait));
    }
}

void ReceivePaneEvents::Flush() {
    const core::ReceiveTextModel::Range appended = model_.Appended(told_);
    // told_ advances even when no event is sent, so text that came while no reader listened is
    // never told later.
    told_ = store_.Size();
    sinceFlush_.restart();
    if (appended.end > appended.begin && QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(&pane_, ToInt(appended.begin),
                                         ToQString(model_.Text(appended.begin, appended.end)));
        QAccessible::updateAccessibility(&event);
    }
}

void ReceivePaneEvents::Clearing() {
    timer_.stop();
    if (QAccessible::isActive() && !store_.Empty()) {
        QAccessibleTextRemoveEvent event(
            &pane_, 0,
            ToQString(
                model_.Text(0, std::min(store_.Size(), core::ReceiveTextModel::kMaxEventText))));
        QAccessible::updateAccessibility(&event);
    }
}

void ReceivePaneEvents::Replaced() {
    timer_.stop();
    told_ = 0;
    selection_ = {};
    if (QAccessible::isActive()) {
        Flush();  // what the text now is: after a clear, the blank it starts with
        QAccessibleTextCursorEvent event(&pane_, 0);
        QAccessible::updateAccessibility(&event);
    } else {
        // With no reader, the current text counts as told, and a later flush reports only what
        // arrives after.
        told_ = store_.Size();
    }
}

void ReceivePaneEvents::CaretMoved(std::size_t caret,
                                   std::pair<std::size_t, std::size_t> selection) {
    if (!QAccessible::isActive()) {
        selection_ = selection;
        return;
    }
    QAccessibleTextCursorEvent moved(&pane_, ToInt(caret));
    QAccessible::updateAccessibility(&moved);
    // A cursor event always goes out, but a selection event only when the range differs from the
    // last one.
    if (selection != selection_) {
        selection_ = selection;
        QAccessibleTextSelectionEvent selected(&pane_, ToInt(selection.first),
                                               ToInt(selection.second));
        QAccessible::updateAccessibility(&selected);
    }
}

}  // namespace korvel::ui
