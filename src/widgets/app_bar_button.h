#pragma once
// A round app-bar action drawn in code (back arrow, drawer bars, filter funnel): a 48-unit button
// with a soft circle under the pointer, on focus and while pressed, and its glyph on top.
#include <QAbstractButton>

#include <functional>

class QPainter;

class AppBarButton : public QAbstractButton {
public:
    // Draws the glyph into the button's rectangle.
    using Glyph = std::function<void(QPainter &, const QRectF &)>;

    AppBarButton(const QString &objectName, const QString &label, Glyph glyph, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
};
