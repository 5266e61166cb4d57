#include "services/user.h"

#include "services/auth.h"

#include <QDebug>

#include <exception>

QCoro::Task<ApiReply> UserService::me()
{
    ApiReply kept;
    bool failed = false;
    try {
        kept = co_await ApiV1Service::getRequest(QStringLiteral("/me"));
        co_await getNewToken();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) {
        qDebug() << "Trevane token expired";
        co_await getNewToken();
        kept = co_await ApiV1Service::getRequest(QStringLiteral("/me"));
    }
    co_return kept;
}

QCoro::Task<> UserService::getNewToken()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/get-token"));
    if ((reply.status == 0 ? 400 : reply.status) <= 300)
        AuthService::saveCookie(reply);
}
