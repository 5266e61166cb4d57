#include "widgets/arrow_row.h"

#include "widgets/icons.h"
#include "widgets/look.h"

#include <QPainter>

ArrowRow::ArrowRow(const QString &caption, const QString &objectName, Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(std::move(look))
{
    setText(caption);
    setObjectName(objectName);
    setAccessibleName(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(m_look.height);
}

void ArrowRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus())
        p.fillRect(rect(), look::ink(isDown() ? 0x1F : 0x0A));
    int textLeft = 20;
    if (!m_look.avatar.isNull()) {
        const int size = 44;
        const QRect circle(16, (height() - size) / 2, size, size);
        p.setPen(Qt::NoPen);
        p.setBrush(look::grey400);
        p.drawEllipse(circle);
        m_look.avatar.paint(&p, circle.adjusted(10, 10, -10, -10));
        textLeft = circle.right() + 16;
    }
    QFont f = font();
    f.setPixelSize(m_look.pixelSize);
    f.setWeight(m_look.weight);
    p.setFont(f);
    p.setPen(Qt::black);
    const QRect textArea(textLeft, 0, width() - textLeft - 56, height());
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, textArea.width()));
    icons::chevronRight(look::grey700).paint(&p, QRect(width() - 44, (height() - 24) / 2, 24, 24));
}
