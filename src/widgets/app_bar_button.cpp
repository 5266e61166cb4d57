#include "widgets/app_bar_button.h"
#include "widgets/look.h"

#include <QPainter>

AppBarButton::AppBarButton(const QString &objectName, const QString &label, Glyph glyph, QWidget *parent)
    : QAbstractButton(parent), m_glyph(std::move(glyph))
{
    setObjectName(objectName);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(48, 48);
    setAttribute(Qt::WA_Hover);
}

void AppBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(look::ink(isDown() ? 0x29 : 0x0F));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    if (m_glyph)
        m_glyph(p, QRectF(rect()));
}
