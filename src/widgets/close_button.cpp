#include "widgets/close_button.h"
#include "widgets/look.h"

#include <QPainter>

CloseButton::CloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("dialogClose"));
    setAccessibleName(QStringLiteral("Close"));
    setToolTip(QStringLiteral("Close"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(40, 40);
    setAttribute(Qt::WA_Hover);
}

void CloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(look::ink(isDown() ? 0x29 : 0x0F));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    p.setPen(QPen(look::ink(0xDE), 2));
    const QPointF c = QRectF(rect()).center();
    p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
    p.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
}
