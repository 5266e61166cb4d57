#include "blocs/auth/auth_cubit.h"

#include "services/auth.h"
#include "services/detach.h"
#include "services/outcome.h"
#include "services/saved_accounts.h"

#include <QPointer>

AuthCubit::AuthCubit(QObject *parent) : Cubit<AuthState>(AuthInitial{}, parent) {}

QCoro::Task<> AuthCubit::saveAccount(QString email, QString password)
{
    co_await SavedAccounts::save(std::move(email), std::move(password));
}

QCoro::Task<> AuthCubit::signIn(QString email, QString password)
{
    QPointer<AuthCubit> self(this);
    emitState(AuthLoading{});
    // The interceptor has shown the backend's message; the log names the request, never its body.
    const Outcome<std::optional<User>> user = co_await attempt(AuthService::signInRequest(email, password),
                                                               "Sign-in");
    const bool signedIn = user && user->has_value();
    if (signedIn) {
        // Not awaited: a secret service that is missing or slow never holds up the sign-in. The save goes on
        // even when the screen has gone meanwhile.
        detach(SavedAccounts::save(email, password), "Saving the account for switching");
    }
    if (!self)
        co_return;
    emitState(signedIn ? AuthState{SignInSucces{}} : AuthState{AuthError{}});
}
