#include "blocs/auth/switch_account_cubit.h"

#include "blocs/auth/auth_cubit.h"
#include "provider/billing.h"
#include "services/auth.h"

#include <QPointer>

SwitchAccountCubit::SwitchAccountCubit(QObject *parent)
    : SwitchAccountCubit(AuthService::shared(), SavedAccounts::shared(), parent)
{
}

SwitchAccountCubit::SwitchAccountCubit(const AuthService &auth, const SavedAccounts &saved, QObject *parent)
    : Cubit<SwitchAccountState>(SwitchAccountLoading{}, parent), m_auth(auth), m_saved(saved),
      m_signIn(new AuthCubit(auth, saved, this))
{
}

bool SwitchAccountCubit::switching() const
{
    return std::holds_alternative<SwitchAccountSwitching>(state())
           || std::holds_alternative<SwitchAccountSwitched>(state());
}

QCoro::Task<> SwitchAccountCubit::getAccounts()
{
    QPointer<SwitchAccountCubit> self(this);
    const Outcome<QList<SavedAccount>> read = co_await m_saved.accounts();
    if (!self)
        co_return;
    // A failure has been logged; "Add Account" still leads to sign-in.
    m_accounts = read ? *read : QList<SavedAccount>{};
    if (!switching())
        emitState(SwitchAccountLoaded{m_accounts});
}

QCoro::Task<> SwitchAccountCubit::switchTo(QString email, QString password)
{
    if (switching())
        co_return;
    QPointer<SwitchAccountCubit> self(this);
    emitState(SwitchAccountSwitching{});
    billingStore().removeAll();
    const Done signedOut = co_await m_auth.signOut();
    if (!self)
        co_return;
    if (!signedOut) {
        emitState(SwitchAccountLoaded{m_accounts});
        co_return;
    }
    co_await m_signIn->signIn(email, password);
    if (self)
        emitState(SwitchAccountSwitched{});
}
