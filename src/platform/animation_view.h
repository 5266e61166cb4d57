#pragma once
// A vector animation (Lottie JSON, rendered with rlottie) in a widget: fitted inside the widget with
// its aspect kept, played from its first frame each time the widget is shown, once or in a loop.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace rlottie {
class Animation;
}

namespace platform {

class AnimationView : public QWidget {
    Q_OBJECT
public:
    enum class Repeat { once, loop };

    // `path` may be a file or a resource (":/assets/..."). An animation that cannot be read leaves the
    // widget empty and says why on the console.
    explicit AnimationView(const QString &path, Repeat repeat = Repeat::once, QWidget *parent = nullptr);
    ~AnimationView() override;

    bool isLoaded() const { return bool(m_animation); }
    int frameCount() const;
    int currentFrame() const { return m_frame; }
    bool isPlaying() const { return m_timer.isActive(); }

    // Shows one frame and stops playing (a still picture, or a test's look at a frame).
    void showFrame(int frame);
    // The frame as drawn into an image of the given size.
    QImage renderFrame(int frame, QSize size) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A single play reached its last frame.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void advance();

    std::unique_ptr<rlottie::Animation> m_animation;
    Repeat m_repeat;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_frame = 0;
    double m_frameRate = 0;
    QImage m_cache; // the current frame at the widget's size
    int m_cachedFrame = -1;
};

} // namespace platform
