#include "pages/SwitchAccountPage.h"

#include "app/navigator.h"
#include "blocs/auth/switch_account_cubit.h"
#include "blocs/overloaded.h"
#include "services/detach.h"
#include "widgets/arrow_row.h"
#include "widgets/custom_button.h"
#include "widgets/icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

SwitchAccountPage::SwitchAccountPage(QWidget *parent)
    : Page(QStringLiteral("Switch Account"), parent), m_cubit(new SwitchAccountCubit(this))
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
        if (Navigator *navigator = Navigator::ifTop(this); navigator && !m_cubit->switching())
            navigator->pushAndRemoveAll(QStringLiteral("/sign-in"));
    });
    add->setObjectName(QStringLiteral("addAccountButton"));
    add->setParent(body());
    column->addWidget(add, 0, Qt::AlignHCenter);
    connect(m_cubit, &CubitBase::changed, this, &SwitchAccountPage::render);
}

SwitchAccountPage::~SwitchAccountPage() = default;

const QList<SavedAccount> &SwitchAccountPage::accounts() const { return m_cubit->accounts(); }

void SwitchAccountPage::onShown() { detach(m_cubit->getAccounts(), "reading the saved accounts"); }

void SwitchAccountPage::dispose() { m_cubit->close(); }

QWidget *SwitchAccountPage::row(const QString &email) const
{
    return m_list->findChild<QWidget *>(QStringLiteral("account:") + email);
}

void SwitchAccountPage::render()
{
    std::visit(overloaded{
                   [](const SwitchAccountLoading &) {},
                   [this](const SwitchAccountLoaded &loaded) {
                       m_read = true;
                       rebuild(loaded.accounts);
                   },
                   [](const SwitchAccountSwitching &) {},
                   // A failed sign-in has shown the backend's message; the home screen opens all the same.
                   [this](const SwitchAccountSwitched &) {
                       if (Navigator *navigator = Navigator::of(this))
                           navigator->pushAndRemoveAll(QStringLiteral("/home"));
                   },
               },
               m_cubit->state());
}

void SwitchAccountPage::rebuild(const QList<SavedAccount> &accounts)
{
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const SavedAccount &account : accounts) {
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
    co_await m_cubit->switchTo(std::move(email), std::move(password));
}
