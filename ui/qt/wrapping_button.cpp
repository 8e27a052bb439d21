#include "wrapping_button.h"

#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "caption_fit.h"

namespace korvel::ui {

WrappingButton::WrappingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAutoDefault(false);
    setDefault(false);
}

QRect WrappingButton::CaptionRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QFont WrappingButton::CaptionFont() const {
    QFont caption = font();
    const double points = caption.pointSizeF();
    if (points <= 0) {
        return caption;  // a size in pixels: set by the program, and made to fit
    }
    const QRectF area = CaptionRect();
    caption.setPointSizeF(layout::FittingSize(points, [&](double size) {
        QFont measured = caption;
        measured.setPointSizeF(size);
        const QRectF needed = QFontMetricsF(measured).boundingRect(area, kCaptionFlags, text());
        return needed.width() <= area.width() && needed.height() <= area.height();
    }));
    return caption;
}

void WrappingButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the bevel and the focus frame; the caption is drawn here so it can wrap.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(CaptionFont());
    painter.drawItemText(CaptionRect(), kCaptionFlags, palette(), isEnabled(), text(),
                         QPalette::ButtonText);
}

}  // namespace korvel::ui
