#include "blocs/auth/auth_cubit.h"

#include "services/auth.h"
#include "services/detach.h"
#include "services/saved_accounts.h"

#include <QDebug>
#include <QPointer>

#include <exception>

AuthCubit::AuthCubit(QObject *parent) : Cubit<AuthState>(AuthInitial{}, parent) {}

QCoro::Task<> AuthCubit::saveAccount(QString email, QString password) {
    co_await SavedAccounts::save(std::move(email), std::move(password));
}

QCoro::Task<> AuthCubit::signIn(QString email, QString password) {
    QPointer<AuthCubit> self(this);
    emitState(AuthLoading{});
    bool signedIn = false;
    try {
        const std::optional<User> user = co_await AuthService::signInRequest(email, password);
        signedIn = user.has_value();
    } catch (const std::exception &e) {
        // The interceptor has shown the backend's message; the reason names the request, never its body.
        qWarning().noquote() << "Sign-in failed:" << e.what();
    }
    if (signedIn) {
        // Not awaited: a secret service that is missing or slow never holds up the sign-in. The save goes on
        // even when the screen has gone meanwhile.
        detach(SavedAccounts::save(email, password), "Saving the account for switching");
    }
    if (!self)
        co_return;
    emitState(signedIn ? AuthState{SignInSucces{}} : AuthState{AuthError{}});
}
