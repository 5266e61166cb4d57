#include "widgets/spinner.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace {
constexpr qint64 strokePeriodMs = 1333; // one grow-and-shrink of the arc
constexpr qreal minSweep = 10;
constexpr qreal maxSweep = 270;
constexpr qreal turnPerMs = 360.0 / 2222.0; // steady rotation under the growing and shrinking
} // namespace

CircularSpinner::CircularSpinner(QColor color, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), m_color(color), m_stroke(strokeWidth)
{
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Loading"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void CircularSpinner::paintEvent(QPaintEvent *)
{
    // Starts part-way into a stroke, so even the first frame shows an arc rather than a dot.
    const qint64 t = m_clock.elapsed() + strokePeriodMs / 3;
    const qint64 cycle = t / strokePeriodMs;
    const qreal phase = qreal(t % strokePeriodMs) / strokePeriodMs;
    static const QEasingCurve ease(QEasingCurve::InOutCubic);
    const qreal range = maxSweep - minSweep;

    // First half: the head runs ahead while the tail waits; second half: the tail catches up.
    qreal sweep;
    qreal tailOffset = std::fmod(cycle * range, 360.0);
    if (phase < 0.5) {
        sweep = minSweep + range * ease.valueForProgress(phase * 2);
    } else {
        const qreal caught = range * ease.valueForProgress((phase - 0.5) * 2);
        sweep = maxSweep - caught;
        tailOffset += caught;
    }
    const qreal start = std::fmod(t * turnPerMs + tailOffset, 360.0);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    const qreal side = std::min(width(), height()) - m_stroke;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree; the arc runs clockwise
    // from twelve o'clock.
    p.drawArc(box, int((90 - start) * 16), int(-sweep * 16));
}

void CircularSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void CircularSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}
