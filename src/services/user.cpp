#include "services/user.h"

#include "services/api_v1.h"
#include "services/auth.h"
#include "services/service_util.h"

#include <QDebug>

#include <exception>

namespace {

[[nodiscard]] QCoro::Task<> renewToken()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/get-token"));
    if (svc::accepted(reply))
        AuthService::saveCookie(reply);
}

} // namespace

const UserService &UserService::shared()
{
    static const UserService instance;
    return instance;
}

QCoro::Task<User> UserService::signedInUser()
{
    ApiReply kept;
    bool failed = false;
    try {
        kept = co_await ApiV1Service::getRequest(QStringLiteral("/me"));
        co_await renewToken();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) {
        qDebug() << "Trevane token expired";
        co_await renewToken();
        kept = co_await ApiV1Service::getRequest(QStringLiteral("/me"));
    }
    co_return svc::userOf(kept);
}

QCoro::Task<Outcome<User>> UserService::me() const
{
    co_return co_await attempt(signedInUser(), "Reading the signed-in user");
}

QCoro::Task<Done> UserService::getNewToken() const
{
    co_return co_await attempt(renewToken(), "Renewing the session token");
}
