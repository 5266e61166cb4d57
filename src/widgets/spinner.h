#pragma once
// A circular busy indicator: an arc that grows, shrinks and turns while the widget shows.
#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class CircularSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CircularSpinner(QColor color, qreal strokeWidth = 4, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    qreal strokeWidth() const { return m_stroke; }
    bool isSpinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {36, 36}; }
    QSize minimumSizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    qreal m_stroke;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
