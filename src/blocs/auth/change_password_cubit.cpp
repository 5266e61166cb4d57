#include "blocs/auth/change_password_cubit.h"

#include "services/auth.h"
#include "services/saved_accounts.h"

#include <QDebug>
#include <QPointer>

namespace {

// Gives every saved account of the e-mail the new password, so switching to it keeps working. The e-mail is
// compared without letter case, as the backend compares it; accounts never saved stay unsaved.
[[nodiscard]] QCoro::Task<Done> updateSavedPassword(const SavedAccounts &saved, QString email,
                                                    QString password)
{
    const Outcome<QList<SavedAccount>> accounts = co_await saved.accounts();
    if (!accounts)
        co_return Done(accounts.failure());
    for (const SavedAccount &account : *accounts) {
        if (account.email.compare(email, Qt::CaseInsensitive) != 0)
            continue;
        const Done done = co_await saved.save(account.email, password);
        if (!done)
            co_return done;
    }
    co_return Done(std::monostate{});
}

} // namespace

ChangePasswordCubit::ChangePasswordCubit(QObject *parent)
    : ChangePasswordCubit(AuthService::shared(), SavedAccounts::shared(), parent)
{
}

ChangePasswordCubit::ChangePasswordCubit(const AuthService &auth, const SavedAccounts &saved, QObject *parent)
    : Cubit<ChangePasswordState>(ChangePasswordInitial{}, parent), m_auth(auth), m_saved(saved)
{
}

QCoro::Task<> ChangePasswordCubit::change(std::optional<QString> email, QString current, QString fresh,
                                          QString confirmation)
{
    QPointer<ChangePasswordCubit> self(this);
    const SavedAccounts &saved = m_saved;
    emitState(ChangePasswordLoading{});
    const Outcome<bool> accepted = co_await m_auth.PasswordChangeRequest(current, fresh, confirmation);
    if (!accepted) {
        if (self)
            emitState(ChangePasswordFailed{shownMessage(accepted.failure())});
        co_return;
    }
    // The saved account follows even when the screen has gone meanwhile.
    if (*accepted && email) {
        const Done updated = co_await updateSavedPassword(saved, *email, fresh);
        if (!updated)
            qWarning().noquote() << "The saved account keeps its old password.";
    }
    if (self)
        emitState(ChangePasswordDone{*accepted});
}
