#include "app/window/LinkLabel.h"

#include <QMouseEvent>

namespace orv {

LinkLabel::LinkLabel(const QString& text, const QColor& color, QWidget* parent)
    : QLabel(text, parent) {
    // Every role a label may paint its text with: inside a tool bar the text is drawn with
    // ButtonText, elsewhere with WindowText. The disabled colours stay the style's own.
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(group, role, color);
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
