/*
 * Creates icons whose shapes are painted by code on demand. Each public function wraps a drawing
 * lambda and a colour in a DrawnIconEngine, which maps a 24 by 24 design grid onto the requested
 * rectangle. QIcon either calls paint directly or asks for a pixmap, and the pixmap path renders
 * through the same paint into a transparent buffer, so every size and pixel ratio comes from one
 * drawing. Disabled mode fades the colour, and the icon state is ignored.
 */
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

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = m_color;
        // Disabled icons keep their colour at 38 % of its alpha, so an opaque colour drops to
        // about 97 of 255.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38);
        // Saving and restoring keeps the translate and scale from leaking into the caller's
        // painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Uses the shorter side and centres that square. A 40 x 24 rect gives side 24, shifted 8
        // to the right, at scale 1.
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        m_draw(*painter, c);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The buffer holds size times scale device pixels and carries that ratio, so paint still
        // works in logical units. A 24 x 24 request at scale 2 yields 48 x 48 pixels.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // Starting transparent leaves only the drawn shape visible.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The copy shares the same drawing function and colour.
    QIconEngine *clone() const override { return new DrawnIconEngine(m_draw, m_color); }

private:
    Draw m_draw;
    QColor m_color;
};

} // namespace

namespace icons {

QIcon person(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // The head is a circle of radius 4 at (12, 8). Below it, the body path rises from y 20
            // through two curves that meet at the top, at y 14.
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

QIcon search(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            QPen pen(c, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(9.8, 9.8), 5.6, 5.6);
            pen.setWidthF(2.8);
            p.setPen(pen);
            // The handle uses a thicker pen than the lens and starts just beyond the lens rim at
            // its lower right.
            p.drawLine(QPointF(14.2, 14.2), QPointF(19.5, 19.5));
        },
        color));
}

static QIcon chevron(const QColor &color, bool left)
{
    return QIcon(new DrawnIconEngine(
        [left](QPainter &p, const QColor &c) {
            QPen pen(c, 2.4);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            // left picks the direction. The tip sits at x 9 for a left chevron and x 15 for a
            // right one, with both arms at the other x, at y 6 and y 18.
            const qreal tip = left ? 9 : 15, back = left ? 15 : 9;
            p.drawPolyline(QVector<QPointF>{{back, 6}, {tip, 12}, {back, 18}});
        },
        color));
}

QIcon chevronLeft(const QColor &color) { return chevron(color, true); }
QIcon chevronRight(const QColor &color) { return chevron(color, false); }

QIcon calendar(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            // A sheet with its two rings and the band of the month's name.
            p.setPen(QPen(c, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
            p.drawLine(QPointF(8, 3), QPointF(8, 7));
            p.drawLine(QPointF(16, 3), QPointF(16, 7));
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // The filled band spans the sheet's full width, two units high at y 9, just below the
            // ring lines.
            p.drawRect(QRectF(4, 9, 16, 2));
        },
        color));
}

QIcon history(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            QPen pen(c, 2);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A clock face whose rim opens at the upper left, with the arrow that winds it back.
            p.drawArc(QRectF(4, 4, 16, 16), 150 * 16, -300 * 16);
            p.drawPolyline(QVector<QPointF>{{2.5, 6.5}, {4.6, 9.9}, {8, 8}});
            // The hands run from the top (12, 8) down to the centre area, then off to the lower
            // right.
            p.drawPolyline(QVector<QPointF>{{12, 8}, {12, 12.5}, {15, 14.5}});
        },
        color));
}

QIcon print(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            QPainterPath body;
            body.addRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
            QPainterPath slot;
            slot.addRect(QRectF(7, 13, 10, 8));
            // Subtracting the slot cuts an opening into the body. The sheet drawn at y 15 sits
            // inside that opening with a small margin on each side.
            p.drawPath(body.subtracted(slot));
            p.drawRect(QRectF(7, 3, 10, 4));
            p.drawRect(QRectF(8, 15, 8, 5));
        },
        color));
}

QIcon deleteBin(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // A lid bar, a small handle above it, then the rounded bin body from y 8 down.
            p.drawRect(QRectF(5, 5, 14, 2));
            p.drawRect(QRectF(9.5, 3, 5, 2));
            p.drawRoundedRect(QRectF(6.5, 8, 11, 13), 1.5, 1.5);
        },
        color));
}

QIcon refresh(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            QPen pen(c, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The arc sweeps 290 degrees counterclockwise from 60, leaving a 70-degree gap between
            // 350 and 60 where the filled arrowhead sits.
            p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPolygon(QPolygonF(QVector<QPointF>{{13, 2.5}, {19.5, 5.5}, {14, 9.5}}));
        },
        color));
}

QIcon plus(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Two 2-unit bars, 14 long, cross at the centre (12, 12).
            p.drawRect(QRectF(5, 11, 14, 2));
            p.drawRect(QRectF(11, 5, 2, 14));
        },
        color));
}

QIcon cart(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            QPen pen(c, 1.8);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // One polyline draws the handle, the slanted front, the basket bottom and the top edge
            // back to the handle side; the wheels are filled dots below it.
            p.drawPolyline(QVector<QPointF>{{2, 4}, {5, 4}, {7.5, 15}, {18, 15}, {20.5, 7}, {6, 7}});
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(9, 19), 1.8, 1.8);
            p.drawEllipse(QPointF(17, 19), 1.8, 1.8);
        },
        color));
}

QIcon barcode(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Each pair holds a bar's x and width, and every bar runs from y 5 to y 19.
            const qreal bars[][2] = {{3, 1.5},    {5.5, 1}, {7.5, 2}, {10.5, 1},
                                     {12.5, 1.5}, {15, 2},  {18, 1},  {20, 1.5}};
            for (const auto &bar : bars)
                p.drawRect(QRectF(bar[0], 5, bar[1], 14));
        },
        color));
}

QIcon pencil(const QColor &color)
{
    return QIcon(new DrawnIconEngine(
        [](QPainter &p, const QColor &c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            QPainterPath body;
            // A filled slanted body whose point is the lower-left corner at (4, 20).
            body.moveTo(4, 20);
            body.lineTo(5, 15.5);
            body.lineTo(15.5, 5);
            body.lineTo(19, 8.5);
            body.lineTo(8.5, 19);
            body.closeSubpath();
            p.drawPath(body);
        },
        color));
}

} // namespace icons
