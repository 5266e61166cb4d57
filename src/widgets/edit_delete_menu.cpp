#include "widgets/edit_delete_menu.h"

#include "app/navigator.h"
#include "widgets/close_button.h"
#include "widgets/dialog_frame.h"
#include "widgets/pin_guard.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int growMs = 200;

} // namespace

EditDeleteMenu::EditDeleteMenu(const QString &accessibleName, const QString &name, Action edit, Action remove,
                               QWidget *parent)
    : DialogFrame(name, QString(), {.margins = QMargins(8, 8, 8, 16), .spacing = 0, .minimumWidth = 280},
                  parent)
{
    setAccessibleName(accessibleName);
    auto *close = new CloseButton(this);
    close->setObjectName(name + QStringLiteral("Close"));
    m_close = addCloseButton(close);
    QVBoxLayout *column = content();
    m_edit = row(QStringLiteral("Edit"), name + QStringLiteral("Edit"));
    column->addWidget(m_edit);
    m_delete = row(QStringLiteral("Delete"), name + QStringLiteral("Delete"));
    column->addWidget(m_delete);

    connect(m_edit, &QAbstractButton::clicked, this, [this, edit = std::move(edit)] { run(edit); });
    connect(m_delete, &QAbstractButton::clicked, this, [this, remove = std::move(remove)] { run(remove); });
}

QAbstractButton *EditDeleteMenu::row(const QString &text, const QString &name)
{
    QPushButton *button = flatButton(text, name, this);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; border: none; padding: 14px 16px; font-size: 16px; color: black; }"
        "QPushButton:hover, QPushButton:focus { background: rgba(0, 0, 0, 15); }"));
    return button;
}

void EditDeleteMenu::run(const Action &action)
{
    if (m_busy || !action)
        return;
    m_busy = true;
    action(QPointer<EditDeleteMenu>(this));
}

QCoro::Task<> EditDeleteMenu::open(Navigator *navigator, std::unique_ptr<EditDeleteMenu> menu)
{
    if (!navigator)
        co_return;
    const Navigator::DialogLook look{.growMs = growMs};
    co_await navigator->showDialog(std::move(menu), true, look);
}

QCoro::Task<bool> EditDeleteMenu::allowed(QPointer<EditDeleteMenu> menu)
{
    const bool allowed = co_await PinGuard::allowed(QPointer<QWidget>(menu.data()));
    if (!menu)
        co_return false;
    if (!allowed)
        menu->m_busy = false;
    co_return allowed;
}

void EditDeleteMenu::closeMenu(const QPointer<EditDeleteMenu> &menu)
{
    if (!menu)
        return;
    menu->close();
}
