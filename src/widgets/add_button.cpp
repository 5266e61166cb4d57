#include "widgets/add_button.h"
#include "widgets/look.h"

#include <QPainter>

FloatingAddButton::FloatingAddButton(const QString &accessibleName, QWidget *parent) : QAbstractButton(parent)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size, size);
}

void FloatingAddButton::place()
{
    const QSize area = parentWidget()->size();
    move(area.width() - size - inset, area.height() - size - inset);
    raise();
}

void FloatingAddButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look::ink(40));
    p.drawEllipse(QRectF(rect()).adjusted(2, 4, -2, 0));
    QColor fill(0x4C, 0xAF, 0x50);
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse() || hasFocus())
        fill = fill.lighter(108);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()).adjusted(2, 1, -2, -3));
    p.setBrush(Qt::white);
    const QPointF c = QRectF(rect()).adjusted(2, 1, -2, -3).center();
    p.drawRect(QRectF(c.x() - 10, c.y() - 1.5, 20, 3));
    p.drawRect(QRectF(c.x() - 1.5, c.y() - 10, 3, 20));
}
