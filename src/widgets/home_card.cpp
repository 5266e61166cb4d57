/*
 * Draws a clickable home-screen card and a tab-bar style. HomeCard paints a shadowed rounded card
 * in its colour, centres a picture loaded from the resource tree on it, and puts an elided title
 * strip below. It reports a tap through clicked, or a long press through a single-shot timer
 * started on a left press. m_heldLong carries a fired long press from the timer to the release so
 * that no tap follows it. MyTabIndicator overrides only tab shape and tab label drawing and hands
 * every other element to the base style.
 */
#include "widgets/home_card.h"

#include "app/assets.h"
#include "widgets/look.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QStyleOptionTab>

#include <algorithm>

namespace {
// Height of the title strip under the card, added to every size hint.
constexpr int titleHeight = 34;
// Margin kept free around the card for its drawn shadow.
constexpr int shadow = 4;
} // namespace

QPixmap assetPicture(const QString &path)
{
    // Calls ensureAssets before reading ":/" + path; a path that loads nothing gives a null
    // pixmap, which paintEvent then skips.
    ensureAssets();
    QPixmap pixmap(QStringLiteral(":/") + path);
    return pixmap;
}

HomeCard::HomeCard(QString picture, std::function<void()> onTap, QString title, QColor colour,
                   QWidget *parent)
    : QAbstractButton(parent), m_picture(std::move(picture)), m_pixmap(assetPicture(m_picture)),
      m_onTap(std::move(onTap)), m_colour(std::move(colour))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_holdTimer.setSingleShot(true);
    // The hold time follows the platform's press-and-hold interval, and fireLongPress runs when it
    // expires.
    m_holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_holdTimer, &QTimer::timeout, this, &HomeCard::fireLongPress);
    // A tap is the button's clicked signal, so keyboard activation also calls onTap; a null onTap
    // is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

QSize HomeCard::sizeHint() const { return {180, 170 + titleHeight}; }

QSize HomeCard::minimumSizeHint() const { return {96, 96 + titleHeight}; }

// Card height is 72 % of the width clamped to 96..230, plus the title strip. Width 200 gives 144 +
// 34 = 178, while width 400 gives 288, clamped to 230, so 264.
int HomeCard::heightForWidth(int width) const { return std::clamp(int(width * 0.72), 96, 230) + titleHeight; }

QRect HomeCard::cardRect() const
{
    // Leaves shadow margins at the sides, 2 pixels at the top, and the title strip plus 4 at the
    // bottom. A 200 x 178 widget gives QRect(4, 2, 192, 140).
    return QRect(shadow, shadow / 2, width() - 2 * shadow, height() - titleHeight - shadow);
}

void HomeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect();

    // A soft shadow under the card stands for its elevation.
    for (int i = 3; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(look::ink(10 * (4 - i)));
        // The loop runs i = 3 down to 1. The outermost ring is drawn first at alpha 10 and the
        // innermost last at alpha 30, each pushed down by up to i so the shadow falls below the
        // card.
        p.drawRoundedRect(card.adjusted(-i / 2.0, i / 2.0, i / 2.0, i), 12 + i, 12 + i);
    }
    QColor fill = m_colour;
    // Pressed darkens the fill and hover lightens it slightly; pressed wins when both hold.
    if (isDown())
        fill = fill.darker(112);
    else if (m_hover)
        fill = fill.lighter(104);
    p.setBrush(fill);
    p.drawRoundedRect(card, 12, 12);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look::accent, 2));
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 11, 11);
    }

    if (!m_pixmap.isNull()) {
        // The picture fits a square of 72 % of the card's shorter side, keeps its aspect ratio,
        // and is centred on the card.
        const qreal side = std::min(card.width(), card.height()) * 0.72;
        QSizeF size = QSizeF(m_pixmap.size()).scaled(side, side, Qt::KeepAspectRatio);
        const QRectF target(card.center().x() - size.width() / 2, card.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
    }

    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(look::ink(0xDE));
    const QRect titleRect(0, height() - titleHeight, width(), titleHeight);
    // The title is elided against the full widget width, not the card's narrower width.
    p.drawText(titleRect, Qt::AlignCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, width()));
}

void HomeCard::mousePressEvent(QMouseEvent *event)
{
    // Every press starts as a possible tap, and the timer runs only when a long-press handler is
    // set.
    m_heldLong = false;
    if (event->button() == Qt::LeftButton && m_onLongPress)
        m_holdTimer.start();
    QAbstractButton::mousePressEvent(event);
}

void HomeCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopping the timer here means a release before the hold time ends in an ordinary click.
    m_holdTimer.stop();
    if (m_heldLong) {
        // The press already became a long press: no tap follows it.
        m_heldLong = false;
        // Returning before the base handler means no clicked signal is emitted, so onTap is not
        // called.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void HomeCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_onLongPress) {
        QAbstractButton::contextMenuEvent(event);
        return;
    }
    // With a long-press handler, a context-menu request becomes a long press. The hold timer is
    // stopped so that it cannot fire the handler a second time.
    event->accept();
    m_holdTimer.stop();
    setDown(false);
    m_onLongPress();
}

void HomeCard::fireLongPress()
{
    // A timer that fires after the button is no longer down does nothing.
    if (!isDown())
        return;
    m_heldLong = true;
    // Clearing the down state ends the pressed look while the mouse is still held.
    setDown(false);
    if (m_onLongPress)
        m_onLongPress();
}

void HomeCard::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HomeCard::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

MyTabIndicator::MyTabIndicator() : QProxyStyle() {}

// Fills the whole tab rectangle with the static colour, with no insets or rounding.
void MyTabIndicator::paint(QPainter *painter, const QRect &tabRect) { painter->fillRect(tabRect, colour); }

void MyTabIndicator::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    // Only a selected tab gets a shape; unselected tabs draw nothing here, which keeps them flat.
    if (tab && element == CE_TabBarTabShape) {
        if (tab->state & State_Selected)
            paint(painter, tab->rect);
        return;
    }
    if (tab && element == CE_TabBarTabLabel) {
        // The option is copied so the caption ink can change without touching the caller's option.
        QStyleOptionTab label(*tab);
        const QColor ink = (tab->state & State_Selected) ? look::white : look::ink(0xDE);
        label.palette.setColor(QPalette::WindowText, ink);
        label.palette.setColor(QPalette::ButtonText, ink);
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
