#pragma once
// The home screen's feature card (a picture on a coloured card, its title under it) and the tab indicator that
// fills the selected tab in blue.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QProxyStyle>
#include <QString>
#include <QTimer>

#include <functional>

// The picture of an asset path as the screens name it ("assets/images/sale.png").
QPixmap assetPicture(const QString &path);

class HomeCard : public QAbstractButton {
    Q_OBJECT
public:
    HomeCard(QString picture, std::function<void()> onTap, QString title, QColor colour,
             QWidget *parent = nullptr);

    QString picture() const { return m_picture; }
    QString title() const { return text(); }
    QColor colour() const { return m_colour; }

    // A press held for the platform's press-and-hold time (or the context-menu key or a right click) calls this
    // instead of the tap.
    void setOnLongPress(std::function<void()> onLongPress) { m_onLongPress = std::move(onLongPress); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The card keeps a landscape shape as its column widens, up to a limit.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect cardRect() const;
    void fireLongPress();

    QString m_picture;
    QPixmap m_pixmap;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    QColor m_colour;
    QTimer m_holdTimer;
    bool m_heldLong = false;
    bool m_hover = false;
};

// A tab-bar look whose selected tab is one filled rectangle of opaque blue 0xFF2196F3 (no insets, no rounding),
// its caption in white; the other tabs are flat. Give it to a tab bar with setStyle (the tab bar does not take
// ownership; parent the style to it).
class MyTabIndicator : public QProxyStyle {
    Q_OBJECT
public:
    static inline const QColor colour{0x21, 0x96, 0xF3};

    MyTabIndicator();
    // Fills the selected tab's rectangle.
    static void paint(QPainter *painter, const QRect &tabRect);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
