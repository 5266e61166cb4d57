#include "pages/SwitchAccountPage.h"

#include "app/navigator.h"
#include "blocs/auth/auth_cubit.h"
#include "provider/billing.h"
#include "services/auth.h"
#include "services/detach.h"
#include "widgets/arrow_row.h"
#include "widgets/custom_button.h"
#include "widgets/icons.h"

#include <QAbstractButton>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

SwitchAccountPage::SwitchAccountPage(QWidget *parent)
    : Page(QStringLiteral("Switch Account"), parent), m_authCubit(new AuthCubit(this))
{
    setObjectName(QStringLiteral("switchAccountPage"));
    centreTitle();

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("accountList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    auto *add = new CustomButton(QStringLiteral("Add Account"), [this] {
        if (Navigator *navigator = Navigator::ifTop(this); navigator && !m_switching)
            navigator->pushAndRemoveAll(QStringLiteral("/sign-in"));
    });
    add->setObjectName(QStringLiteral("addAccountButton"));
    add->setParent(body());
    column->addWidget(add, 0, Qt::AlignHCenter);
}

SwitchAccountPage::~SwitchAccountPage() = default;

void SwitchAccountPage::onShown() { detach(getAccounts(), "reading the saved accounts"); }

void SwitchAccountPage::dispose() { m_authCubit->close(); }

QWidget *SwitchAccountPage::row(const QString &email) const
{
    return m_list->findChild<QWidget *>(QStringLiteral("account:") + email);
}

QCoro::Task<> SwitchAccountPage::getAccounts()
{
    QPointer<SwitchAccountPage> self(this);
    QList<SavedAccount> read;
    try {
        read = co_await SavedAccounts::accounts();
    } catch (const KeychainError &e) {
        // Without a secret service there is nothing to switch to; "Add Account" still leads to sign-in.
        qWarning().noquote() << "The saved accounts could not be read:" << e.what();
    }
    if (!self)
        co_return;
    m_accounts = read;
    m_read = true;
    rebuild();
}

void SwitchAccountPage::rebuild()
{
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const SavedAccount &account : m_accounts) {
        auto *row = new ArrowRow(
            account.email, QStringLiteral("account:") + account.email,
            ArrowRow::Look{
                .height = 72, .pixelSize = 16, .weight = QFont::Normal, .avatar = icons::person(Qt::white)},
            m_list);
        const QString email = account.email, password = account.password;
        connect(row, &QAbstractButton::clicked, this,
                [this, email, password] { detach(LogIn(email, password), "switching the account"); });
        m_rows->insertWidget(at++, row);
    }
}

QCoro::Task<> SwitchAccountPage::LogIn(QString email, QString password)
{
    if (m_switching)
        co_return;
    m_switching = true;
    QPointer<SwitchAccountPage> self(this);
    QPointer<Navigator> navigator = Navigator::of(this);
    // Open bills belong to the shop that is leaving.
    billingStore().removeAll();
    co_await AuthService::signOut();
    if (!self)
        co_return;
    co_await m_authCubit->signIn(email, password);
    // A failed sign-in has shown the backend's message; the home screen opens all the same.
    if (navigator)
        navigator->pushAndRemoveAll(QStringLiteral("/home"));
}
