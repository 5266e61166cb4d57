#include "widgets/card_menu.h"
#include "widgets/look.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dots button: its pop-up, and whether it is shown collapsed.
class DotsAccessible : public PopupButtonAccessible {
public:
    explicit DotsAccessible(QWidget *w)
        : PopupButtonAccessible(w, [w] { return static_cast<const DotsButton *>(w)->openPopup(); })
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = PopupButtonAccessible::state();
        s.collapsed = !s.expanded;
        return s;
    }
};

// The pop-up as a screen reader sees it: a menu under its button.
class CardMenuAccessible : public QAccessibleWidget {
public:
    explicit CardMenuAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::PopupMenu) {}

    QAccessibleInterface *parent() const override
    {
        if (QWidget *anchor = widget()->parentWidget())
            return QAccessible::queryAccessibleInterface(anchor);
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface *cardMenuFactory(const QString &, QObject *object)
{
    if (auto *dots = dynamic_cast<DotsButton *>(object))
        return new DotsAccessible(dots);
    if (auto *menu = dynamic_cast<CardMenu *>(object))
        return new CardMenuAccessible(menu);
    return nullptr;
}

void installCardMenuAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(cardMenuFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

PopupButtonAccessible::PopupButtonAccessible(QWidget *button, std::function<QWidget *()> openPopup)
    : QAccessibleWidget(button, QAccessible::ButtonMenu), m_openPopup(std::move(openPopup))
{
}

int PopupButtonAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + (openPopup() ? 1 : 0);
}

QAccessibleInterface *PopupButtonAccessible::child(int index) const
{
    const int own = QAccessibleWidget::childCount();
    if (index < own)
        return QAccessibleWidget::child(index);
    QWidget *popup = openPopup();
    return index == own && popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
}

int PopupButtonAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    QWidget *popup = openPopup();
    if (popup && child && child->object() == popup)
        return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
}

QAccessible::State PopupButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.hasPopup = true;
    s.expanded = openPopup() != nullptr;
    return s;
}

QStringList PopupButtonAccessible::actionNames() const { return {pressAction(), showMenuAction()}; }

void PopupButtonAccessible::doAction(const QString &name)
{
    if (widget()->isEnabled() && (name == pressAction() || name == showMenuAction()))
        static_cast<QAbstractButton *>(widget())->click();
}

void paintCardFace(QWidget *card, bool highlighted, int inset)
{
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(card->rect()).adjusted(inset, inset - 2, -inset, -inset - 2);
    p.setPen(Qt::NoPen);
    for (int i = 5; i >= 1; --i) {
        p.setBrush(look::ink(6 + (5 - i) * 3));
        p.drawRoundedRect(face.adjusted(-i * 0.6, -i * 0.3, i * 0.6, i * 0.9), 10 + i * 0.6, 10 + i * 0.6);
    }
    p.setBrush(highlighted ? look::highlightFill : look::white);
    p.drawRoundedRect(face, 10, 10);
}

QString cardActionsName(const QString &cardName)
{
    return cardName.isEmpty() ? QStringLiteral("Actions") : QStringLiteral("Actions for ") + cardName;
}

DotsButton::DotsButton(const QString &accessibleName, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent)
{
    installCardMenuAccessibility();
    setObjectName(QStringLiteral("cardMenu"));
    setAccessibleName(accessibleName);
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(36, 36);
    setAttribute(Qt::WA_Hover);
}

void DotsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (isDown() || underMouse() || hasFocus()) {
        p.setBrush(look::ink(isDown() ? 0x24 : 0x0F));
        p.drawEllipse(rect());
    }
    p.setBrush(look::ink(0x8A));
    const QPointF c = QRectF(rect()).center();
    for (int dy : {-6, 0, 6})
        p.drawEllipse(QPointF(c.x(), c.y() + dy), 2.2, 2.2);
}

CardMenu::CardMenu(QWidget *anchor, const QStringList &titles, std::function<void(int)> chosen)
    : QFrame(anchor, Qt::Popup)
{
    installCardMenuAccessibility();
    setObjectName(QStringLiteral("cardMenuPopup"));
    setAccessibleName(anchor->accessibleName());
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(
        QStringLiteral("QFrame#cardMenuPopup { background: white; border: 1px solid ")
        + look::css(look::menuBorder)
        + QStringLiteral(
            "; border-radius: 6px; }"
            "QPushButton { background: transparent; border: none; text-align: left; padding: 0 20px;"
            " min-height: 44px; min-width: 140px; font-size: 15px; color: black; }"
            "QPushButton:hover, QPushButton:focus { background: ")
        + look::css(look::hoverGrey)
        + QStringLiteral("; }"
                         "QPushButton#menu\\:Delete { color: ")
        + look::css(look::errorRed) + QStringLiteral("; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    for (int index = 0; index < titles.size(); ++index) {
        auto *button = new QPushButton(titles[index], this);
        button->setObjectName(QStringLiteral("menu:") + titles[index]);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, chosen, index] {
            close();
            chosen(index);
        });
        column->addWidget(button);
    }
}

CardMenu *CardMenu::popUp(QWidget *button, const QStringList &titles, std::function<void(int)> chosen)
{
    auto *menu = new CardMenu(button, titles, std::move(chosen));
    if (auto *dots = dynamic_cast<DotsButton *>(button))
        dots->setPopup(menu);
    menu->adjustSize();
    menu->move(button->mapToGlobal(QPoint(button->width() - menu->width(), button->height())));
    menu->show();
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(menu, QAccessible::PopupMenuStart);
        QAccessible::updateAccessibility(&shown);
    }
    return menu;
}
