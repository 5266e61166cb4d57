#include "platform/animation_view.h"

#include <rlottie.h>

#include <QDebug>
#include <QFile>
#include <QPainter>

namespace platform {

AnimationView::AnimationView(const QString &path, Repeat repeat, QWidget *parent)
    : QWidget(parent), m_repeat(repeat)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Animation" << path << "cannot be read:" << file.errorString();
    } else {
        m_animation = rlottie::Animation::loadFromData(file.readAll().toStdString(), path.toStdString());
        if (!m_animation)
            qWarning().noquote() << "Animation" << path << "is not a readable animation";
    }
    if (m_animation) {
        m_frameRate = m_animation->frameRate();
        if (m_frameRate <= 0)
            m_frameRate = 30;
    }
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(std::max(1, int(1000 / std::max(1.0, m_frameRate))));
    connect(&m_timer, &QTimer::timeout, this, &AnimationView::advance);
}

AnimationView::~AnimationView() = default;

int AnimationView::frameCount() const { return m_animation ? int(m_animation->totalFrame()) : 0; }

void AnimationView::showFrame(int frame)
{
    m_timer.stop();
    m_frame = std::clamp(frame, 0, std::max(0, frameCount() - 1));
    update();
}

QImage AnimationView::renderFrame(int frame, QSize size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_animation || size.isEmpty())
        return image;
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(image.width()),
                             size_t(image.height()), size_t(image.bytesPerLine()));
    m_animation->renderSync(size_t(std::clamp(frame, 0, std::max(0, frameCount() - 1))), surface, true);
    return image;
}

QSize AnimationView::sizeHint() const
{
    size_t w = 0, h = 0;
    if (m_animation)
        m_animation->size(w, h);
    return QSize(int(w), int(h));
}

void AnimationView::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cachedFrame != m_frame || m_cache.size() != pixels) {
        m_cache = renderFrame(m_frame, pixels);
        m_cache.setDevicePixelRatio(ratio);
        m_cachedFrame = m_frame;
    }
    QPainter(this).drawImage(QPointF(0, 0), m_cache);
}

void AnimationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_animation)
        return;
    m_frame = 0;
    m_clock.start();
    m_timer.start();
    update();
}

void AnimationView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void AnimationView::advance()
{
    const int total = frameCount();
    if (total <= 0) {
        m_timer.stop();
        return;
    }
    // By the clock, not by ticks: a busy event loop skips frames instead of slowing the animation down.
    const qint64 elapsed = m_clock.elapsed();
    const int frame = int(double(elapsed) * m_frameRate / 1000.0);
    if (m_repeat == Repeat::loop) {
        m_frame = frame % total;
    } else if (frame >= total - 1) {
        m_frame = total - 1;
        m_timer.stop();
        update();
        Q_EMIT finished();
        return;
    } else {
        m_frame = frame;
    }
    update();
}

} // namespace platform
