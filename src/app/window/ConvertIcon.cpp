/*
 * Paints the convert button's icon at 24 and 48 pixels from one drawing routine, and puts both
 * pixmaps in one QIcon so Qt can use the one closer to the size shown.
 */
#include "app/window/ConvertIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv {

namespace {

// Draws the icon on a 24 × 24 grid scaled to the pixmap.
QPixmap DrawIcon(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by side/24 keeps every coordinate below on a 24-unit grid: at side 48 each unit
    // covers two pixels.
    p.scale(side / 24.0, side / 24.0);

    const QColor green(0x2e, 0x7d, 0x32);
    p.setPen(QPen(green, 1.2));
    p.setBrush(Qt::white);
    // A white rounded sheet with three row lines and one column line.
    p.drawRoundedRect(QRectF(1.5, 1.5, 14, 18), 1.5, 1.5);
    for (double y : {6.0, 10.0, 14.0}) p.drawLine(QPointF(3.5, y), QPointF(13.5, y));
    p.drawLine(QPointF(7.0, 3.5), QPointF(7.0, 17.5));

    const QColor red(0xc6, 0x28, 0x28);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // The red badge covers the sheet's lower right corner and is painted after it, so it lies on
    // top.
    p.drawRoundedRect(QRectF(10.5, 12.5, 13, 10), 2, 2);
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // "< >" of an XML tag
    p.drawPolyline(QPolygonF({QPointF(15.0, 15.0), QPointF(13.0, 17.5), QPointF(15.0, 20.0)}));
    p.drawPolyline(QPolygonF({QPointF(19.0, 15.0), QPointF(21.0, 17.5), QPointF(19.0, 20.0)}));
    // The slash between the two brackets.
    p.drawLine(QPointF(17.7, 14.8), QPointF(16.3, 20.2));
    return pm;
}

}  // namespace

QIcon ConvertIcon() {
    QIcon icon;
    icon.addPixmap(DrawIcon(24));
    icon.addPixmap(DrawIcon(48));
    return icon;
}

}  // namespace orv
