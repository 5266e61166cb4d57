#pragma once
// The signed-in user and the token renewal.
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

class UserService {
public:
    // GET "/me" followed by a token renewal. When either fails, renews once more and asks again;
    // a failure of that second round reaches the caller. The body holds the user under "user".
    [[nodiscard]] static QCoro::Task<ApiReply> me();
    // GET "/get-token"; an accepted reply's "token" becomes the session cookie.
    [[nodiscard]] static QCoro::Task<> getNewToken();
};
