#pragma once
// Changes the signed-in account's password on the backend, then the password saved for switching to it.
#include "blocs/auth/change_password_state.h"
#include "blocs/cubit.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class AuthService;
class SavedAccounts;

class ChangePasswordCubit : public Cubit<ChangePasswordState> {
    Q_OBJECT
public:
    explicit ChangePasswordCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    ChangePasswordCubit(const AuthService &auth, const SavedAccounts &saved, QObject *parent = nullptr);

    bool busy() const { return std::holds_alternative<ChangePasswordLoading>(state()); }

    // ChangePasswordLoading, then ChangePasswordDone, or ChangePasswordFailed when the request failed. An
    // accepted change gives every saved account of `email` the new password first; the secret service failing
    // there is logged and the change still counts.
    [[nodiscard]] QCoro::Task<> change(std::optional<QString> email, QString current, QString fresh,
                                       QString confirmation);

private:
    const AuthService &m_auth;
    const SavedAccounts &m_saved;
};
