#pragma once
// Signs in through AuthService and, after every successful sign-in, saves the account for switching.
#include "blocs/auth/auth_state.h"
#include "blocs/cubit.h"

#include <qcoro/qcorotask.h>

#include <QString>

class AuthCubit : public Cubit<AuthState> {
public:
    explicit AuthCubit(QObject *parent = nullptr);

    // AuthLoading, then SignInSucces or AuthError. Neither the e-mail nor the password reaches the console.
    [[nodiscard]] QCoro::Task<> signIn(QString email, QString password);
    // Writes the account to the secret service; throws KeychainError when it cannot.
    [[nodiscard]] QCoro::Task<> saveAccount(QString email, QString password);
};
