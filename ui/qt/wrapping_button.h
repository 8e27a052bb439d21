#pragma once

#include <QPushButton>

namespace korvel::ui {

// A push button whose caption is centred and wraps at blanks onto further lines, as the window's
// tall buttons need; a plain QPushButton draws one line and cuts the rest off. A caption that
// still does not fit, as with a large system font, is drawn smaller rather than cut. It is never a
// default button, so Enter typed elsewhere never presses it.
class WrappingButton : public QPushButton {
    Q_OBJECT

public:
    explicit WrappingButton(const QString& text, QWidget* parent = nullptr);

    // The area the caption is drawn in.
    QRect CaptionRect() const;
    // The button's font, or smaller where the caption would not fit the area (caption_fit.h).
    QFont CaptionFont() const;
    static constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvel::ui
