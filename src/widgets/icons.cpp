#include "widgets/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Paints on a 24 x 24 design grid scaled into whatever size is asked for.
class DrawnIconEngine : public QIconEngine {
public:
    using Draw = std::function<void(QPainter &, const QColor &)>;
    DrawnIconEngine(Draw draw, QColor color) : m_draw(std::move(draw)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = m_color;
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        m_draw(*painter, c);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(m_draw, m_color); }

private:
    Draw m_draw;
    QColor m_color;
};

} // namespace

namespace icons {

QIcon person(const QColor &color) {
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(12, 8), 4, 4);
            QPainterPath body;
            body.moveTo(4, 20);
            body.lineTo(4, 18);
            body.cubicTo(4, 15.3, 9.3, 14, 12, 14);
            body.cubicTo(14.7, 14, 20, 15.3, 20, 18);
            body.lineTo(20, 20);
            body.closeSubpath();
            p.drawPath(body);
        },
        color));
}

QIcon search(const QColor &color) {
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            QPen pen(c, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(9.8, 9.8), 5.6, 5.6);
            pen.setWidthF(2.8);
            p.setPen(pen);
            p.drawLine(QPointF(14.2, 14.2), QPointF(19.5, 19.5));
        },
        color));
}

static QIcon chevron(const QColor &color, bool left) {
    return QIcon(new DrawnIconEngine(
        [left](QPainter &p, const QColor &c) {
            QPen pen(c, 2.4);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            const qreal tip = left ? 9 : 15, back = left ? 15 : 9;
            p.drawPolyline(QVector<QPointF>{{back, 6}, {tip, 12}, {back, 18}});
        },
        color));
}

QIcon chevronLeft(const QColor &color) { return chevron(color, true); }
QIcon chevronRight(const QColor &color) { return chevron(color, false); }

} // namespace icons
