#pragma once
// Sign-in, the session cookie, sign-out and the password change. No state of its own.
#include "models/user.h"
#include "services/api_v1.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <optional>

class AuthService {
public:
    static inline const QString cookieName = QStringLiteral("token");

    virtual ~AuthService() = default;

    // The one instance every caller shares.
    static const AuthService &shared();

    // POST "/login": the user, or none when the backend did not accept the credentials. A refusal is the
    // Failure (the interceptor has shown its message); an accepted reply without a usable token or user is
    // unreadable.
    [[nodiscard]] virtual QCoro::Task<Outcome<std::optional<User>>> signInRequest(QString email,
                                                                                  QString password) const;
    [[nodiscard]] virtual QCoro::Task<Done> signOut() const;
    // Deletes every cookie of the store, of every host.
    [[nodiscard]] virtual QCoro::Task<Done> clearCookies() const;
    // PUT "/password/update"; true when the backend accepted the change.
    [[nodiscard]] virtual QCoro::Task<Outcome<bool>>
    PasswordChangeRequest(QString oldPassword, QString newPassword, QString confirmPassword) const;
    // Installs the session machinery of the client, then tells whether a session cookie is stored for the
    // backend.
    [[nodiscard]] virtual QCoro::Task<Outcome<bool>> hasSession() const;

    // Stores the reply's "token" as the session cookie of the backend origin; throws ReadError when the
    // reply holds no usable token. For the services' own request coroutines.
    static void saveCookie(const ApiReply &reply);
};
