#pragma once
// Sign-in, the session cookie, sign-out and the password change. No state of its own.
#include "models/user.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <optional>

class AuthService {
public:
    static inline const QString cookieName = QStringLiteral("token");

    // POST "/login". A rejected login raises ApiError (the interceptor has shown its message).
    [[nodiscard]] static QCoro::Task<std::optional<User>> signInRequest(QString email, QString password);
    // Stores the reply's "token" as the session cookie of the backend origin; throws ReadError when the
    // reply holds no usable token.
    static void saveCookie(const ApiReply &reply);
    [[nodiscard]] static QCoro::Task<> signOut();
    // Deletes every cookie of the store, of every host.
    [[nodiscard]] static QCoro::Task<> clearCookies();
    // PUT "/password/update"; true when the backend accepted the change.
    [[nodiscard]] static QCoro::Task<bool> PasswordChangeRequest(QString oldPassword, QString newPassword,
                                                                 QString confirmPassword);
};
