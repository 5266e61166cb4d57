#include "widgets/toggle_switch.h"

#include "app/accessible_role.h"
#include "widgets/look.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    installAccessibleFactories(); // its accessible toggle then clicks, as a tap does
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(52, 32);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(4, 7, width() - 8, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? look::tint(look::accent, 0x80) : look::ink(0x40));
    p.drawRoundedRect(track, 9, 9);
    const qreal d = 24;
    const QRectF thumb(isChecked() ? width() - d - 1 : 1, (height() - d) / 2.0, d, d);
    if (hasFocus()) {
        p.setBrush(look::tint(look::accent, 0x30));
        p.drawEllipse(thumb.adjusted(-4, -4, 4, 4));
    }
    p.setBrush(look::ink(0x30));
    p.drawEllipse(thumb.translated(0, 1));
    p.setBrush(isChecked() ? look::accent : look::grey50);
    p.drawEllipse(thumb);
}
