#pragma once
// The signed-in user and the token renewal.
#include "models/user.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

class UserService {
public:
    virtual ~UserService() = default;

    // The one instance every caller shares.
    static const UserService &shared();

    // GET "/me" followed by a token renewal. When either fails, renews once more and asks again; a failure
    // of that second round is the Failure. The user is the reply's "user".
    [[nodiscard]] virtual QCoro::Task<Outcome<User>> me() const;
    // GET "/get-token"; an accepted reply's "token" becomes the session cookie.
    [[nodiscard]] virtual QCoro::Task<Done> getNewToken() const;

    // The same read as me() for a service that needs the user inside its own request: it throws, and the
    // calling service's attempt() makes the Failure.
    [[nodiscard]] static QCoro::Task<User> signedInUser();
};
