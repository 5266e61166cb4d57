#pragma once
// Services of the account screens that answer as a test tells them, and record what they were asked. Each
// answer is copied out: this compiler moves a member named in a co_return, which would empty it.
#include "services/auth.h"
#include "services/saved_accounts.h"

#include <QStringList>

#include <optional>

inline Failure refusal(const QString &message, int status = 400)
{
    Failure failure;
    failure.kind = Failure::Kind::refused;
    failure.status = status;
    failure.backendMessage = message;
    failure.what = QStringLiteral("PUT /password/update answered %1").arg(status);
    return failure;
}

inline Failure keychainFailure()
{
    Failure failure;
    failure.what = QStringLiteral("the secret service failed: no daemon");
    return failure;
}

class FakeAuth : public AuthService {
public:
    mutable QStringList calls;
    Outcome<bool> passwordChange{true};
    Done signedOut{std::monostate{}};
    Outcome<std::optional<User>> signedIn{std::optional<User>(User{})};

    QCoro::Task<Outcome<bool>> PasswordChangeRequest(QString current, QString fresh,
                                                     QString confirmation) const override
    {
        calls << QStringLiteral("password %1 %2 %3").arg(current, fresh, confirmation);
        co_return Outcome<bool>(passwordChange);
    }
    QCoro::Task<Done> signOut() const override
    {
        calls << QStringLiteral("sign out");
        co_return Done(signedOut);
    }
    QCoro::Task<Outcome<std::optional<User>>> signInRequest(QString email, QString password) const override
    {
        calls << QStringLiteral("sign in %1 %2").arg(email, password);
        co_return Outcome<std::optional<User>>(signedIn);
    }
};

class FakeSavedAccounts : public SavedAccounts {
public:
    mutable QList<SavedAccount> stored;
    std::optional<Failure> failure; // every call fails with it

    QCoro::Task<Done> save(QString email, QString password) const override
    {
        if (failure)
            co_return Done(*failure);
        qsizetype at = 0;
        while (at < stored.size() && stored[at].email != email)
            ++at;
        if (at < stored.size())
            stored[at].password = password;
        else
            stored.append(SavedAccount{email, password});
        co_return Done(std::monostate{});
    }
    QCoro::Task<Outcome<QList<SavedAccount>>> accounts() const override
    {
        if (failure)
            co_return Outcome<QList<SavedAccount>>(*failure);
        co_return QList<SavedAccount>(stored);
    }
};
