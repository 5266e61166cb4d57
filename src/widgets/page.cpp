/*
 * Lays out a page with a fixed 56-pixel app bar on top and an expanding body below; the bar holds
 * a back button, a title and a row of actions. The back button shows only when the Navigator holds
 * a route below this page. That check is refreshed on every show, and on each stackChanged signal
 * once a Navigator has been found. The route-removed event runs dispose once, the first show runs
 * onShown once, and Escape on the top page clicks the page's escape button or else the back
 * button.
 */
#include "widgets/page.h"

#include "app/accessible_role.h"
#include "app/navigator.h"
#include "widgets/app_bar_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int appBarHeight = 56;

// The leading back arrow, drawn in code so it stays sharp at any scale: 24 units pointing left.
void drawBackArrow(QPainter &p, const QRectF &r)
{
    // Centres the 24-unit grid on r. The shaft runs from x 5.5 to 20, and the head's two strokes
    // meet at (5, 12).
    p.translate(r.center() - QPointF(12, 12));
    QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(5.5, 12), QPointF(20, 12));
    QPainterPath head;
    head.moveTo(12, 5);
    head.lineTo(5, 12);
    head.lineTo(12, 19);
    p.drawPath(head);
}

} // namespace

Page::Page(const QString &title, QWidget *parent) : QWidget(parent)
{
    installAccessibleFactories();
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("appBar"));
    m_appBar->setFixedHeight(appBarHeight);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(16, 0, 4, 0);
    bar->setSpacing(0);

    // The button is created hidden, and updateBackButton decides whether it shows.
    m_back = new AppBarButton(QStringLiteral("backButton"), QStringLiteral("Back"), drawBackArrow, m_appBar);
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, [this] { Navigator::popIfTop(this); });
    bar->addWidget(m_back);
    // This spacer is the bar's item 1, right after the button, and updateBackButton finds it by
    // that index; nothing may be inserted before it.
    bar->addSpacing(20);

    m_title = new QLabel(m_appBar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    m_title->setPalette(titlePalette);
    m_title->setTextFormat(Qt::PlainText);
    bar->addWidget(m_title, 1);

    // Actions live in a nested layout after the stretching title, so addAppBarAction always places
    // them at the right end.
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(0);
    bar->addLayout(m_actions);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pageBody"));
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    column->addWidget(m_appBar);
    column->addWidget(m_body, 1);

    setTitle(title);
    updateBackButton();
}

Page::~Page() = default;

QString Page::title() const { return m_title->text(); }

void Page::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void Page::addAppBarAction(QWidget *action)
{
    action->setParent(m_appBar);
    m_actions->addWidget(action);
}

void Page::centreTitle()
{
    m_title->setAlignment(Qt::AlignCenter);
    auto *balance = new QWidget(m_appBar);
    // An empty 68 by 48 trailing action offsets the leading side, so the centred title sits nearer
    // the middle of the bar.
    balance->setFixedSize(68, 48);
    addAppBarAction(balance);
}

bool Page::event(QEvent *event)
{
    // The route-removed event is consumed here and never reaches QWidget. m_disposed makes dispose
    // run only once if the event arrives again.
    if (event->type() == Navigator::RouteRemovedEvent) {
        if (!m_disposed) {
            m_disposed = true;
            dispose();
        }
        return true;
    }
    return QWidget::event(event);
}

void Page::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape is handled; any other key, or Escape with a modifier, goes to the base
    // handler.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Pages below the top of the stack pass Escape on.
    if (!Navigator::ifTop(this)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape is accepted even when neither button acts, so it stops at the top page.
    event->accept();
    if (QAbstractButton *close = Navigator::escapeButtonIn(this))
        close->click();
    else if (!m_back->isHidden() && m_back->isEnabled()) // shown whenever there is a way back, bar or not
        m_back->click();
}

void Page::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Connects to stackChanged at most once, on the first show that finds a Navigator; a page
    // shown before it has one tries again on later shows.
    if (!m_watching) {
        if (Navigator *navigator = Navigator::of(this)) {
            m_watching = true;
            connect(navigator, &Navigator::stackChanged, this, &Page::updateBackButton);
        }
    }
    updateBackButton();
    // onShown runs on the first show only, and never after disposal.
    if (!m_shown && !m_disposed) {
        m_shown = true;
        onShown();
    }
}

// Back shows only when there is a route to go back to, as on the first page of a fresh stack it would lead
// nowhere.
void Page::updateBackButton()
{
    Navigator *navigator = Navigator::of(this);
    // Index 0 is the bottom of the stack, so a page at index 0, or one with no Navigator, gets no
    // back button.
    const bool canGoBack = navigator && navigator->indexOf(this) > 0;
    m_back->setVisible(canGoBack);
    auto *bar = static_cast<QHBoxLayout *>(m_appBar->layout());
    // Left margin is 4 with back and 16 without, matching the 16 the constructor sets before its
    // first update.
    bar->setContentsMargins(canGoBack ? 4 : 16, 0, 4, 0);
    // The spacer after the back button only counts when the button shows.
    if (auto *spacer = bar->itemAt(1)->spacerItem())
        spacer->changeSize(canGoBack ? 20 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Invalidating makes the bar recompute its geometry with the changed margin and spacer.
    bar->invalidate();
}
