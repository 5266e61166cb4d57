#pragma once
// Signs in through AuthService and, after every successful sign-in, saves the account for switching.
#include "blocs/auth/auth_state.h"
#include "blocs/cubit.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QString>

class AuthService;
class SavedAccounts;

class AuthCubit : public Cubit<AuthState> {
public:
    explicit AuthCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    AuthCubit(const AuthService &auth, const SavedAccounts &saved, QObject *parent = nullptr);

    // AuthLoading, then SignInSucces or AuthError. Neither the e-mail nor the password reaches the console.
    [[nodiscard]] QCoro::Task<> signIn(QString email, QString password);
    // Writes the account to the secret service; the Failure when it cannot.
    [[nodiscard]] QCoro::Task<Done> saveAccount(QString email, QString password);

private:
    const AuthService &m_auth;
    const SavedAccounts &m_saved;
};
