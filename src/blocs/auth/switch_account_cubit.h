#pragma once
// The accounts saved on this machine, and the switch to one of them: sign out, then in again with its saved
// password (saved once more for switching, as every sign-in is).
#include "blocs/auth/switch_account_state.h"
#include "blocs/cubit.h"

#include <qcoro/qcorotask.h>

#include <QString>

class AuthCubit;
class AuthService;

class SwitchAccountCubit : public Cubit<SwitchAccountState> {
    Q_OBJECT
public:
    explicit SwitchAccountCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    SwitchAccountCubit(const AuthService &auth, const SavedAccounts &saved, QObject *parent = nullptr);

    // The accounts last read; empty until then.
    const QList<SavedAccount> &accounts() const { return m_accounts; }
    bool switching() const;

    // SwitchAccountLoading, then SwitchAccountLoaded. Without a secret service there is nothing to switch to.
    [[nodiscard]] QCoro::Task<> getAccounts();
    // SwitchAccountSwitching, then SwitchAccountSwitched once the sign-in has answered, whatever it said (a
    // refusal has shown the backend's message). The open bills, which belong to the shop that is leaving, go
    // first. A failed sign-out ends the switch back at the list. Ignored while a switch is under way.
    [[nodiscard]] QCoro::Task<> switchTo(QString email, QString password);

private:
    const AuthService &m_auth;
    const SavedAccounts &m_saved;
    AuthCubit *m_signIn;
    QList<SavedAccount> m_accounts;
};
