#include "app/window/LinkLabel.h"

#include <QMouseEvent>

namespace orv {

LinkLabel::LinkLabel(const QString& text, const QColor& color, QWidget* parent)
    : QLabel(text, parent) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    SetUnderline(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    SetUnderline(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::SetUnderline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

}  // namespace orv
