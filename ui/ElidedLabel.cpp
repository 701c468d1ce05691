/*
 * Paints one line of text, shortened to the width at hand on each paint, so a resize needs no
 * further code.
 */
#include "ui/ElidedLabel.h"

#include <QPainter>

namespace kestrov {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QFrame(parent) {
    // Ignored lets a layout make the label narrower or wider whatever the text's length; the
    // height stays at one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    text_ = text;
    setToolTip(text);
    update();
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 20, fontMetrics().height() + 2};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height() + 2};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, Qt::ElideMiddle, area.width()));
}

}  // namespace kestrov
