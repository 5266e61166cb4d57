#include "services/auth.h"

#include "services/cookie_jar.h"

#include <QNetworkCookie>

namespace {

// A missing status counts as 400; the client has already refused anything outside 2xx.
bool accepted(const ApiReply &reply) { return (reply.status == 0 ? 400 : reply.status) <= 300; }

// Cookie octets only: the value goes into a header and into the store's file as it is.
bool isCookieValue(const std::string &value)
{
    if (value.empty())
        return false;
    for (unsigned char c : value) {
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == ',' || c == ';' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

QCoro::Task<std::optional<User>> AuthService::signInRequest(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const ApiReply reply = co_await ApiV1Service::postRequest(QStringLiteral("/login"), std::move(body));
    if (!accepted(reply))
        co_return std::nullopt;
    saveCookie(reply);
    const Json &data = reply.body;
    if (!data.is_object() || !data.contains("user") || !data["user"].is_object())
        throw ReadError("the sign-in reply holds no user");
    co_return User::fromMap(data["user"]);
}

void AuthService::saveCookie(const ApiReply &reply)
{
    const Json &data = reply.body;
    if (!data.is_object() || !data.contains("token") || !data["token"].is_string())
        throw ReadError("the reply holds no token");
    const std::string token = data["token"].get<std::string>();
    if (!isCookieValue(token))
        throw ReadError("the reply's token is not a cookie value");

    const QUrl origin = ApiV1Service::backendOrigin();
    QNetworkCookie cookie(cookieName.toUtf8(), QByteArray::fromStdString(token));
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    cookie.setSecure(origin.scheme() == u"https");
    // No domain: normalised to the origin's host, a host-only cookie.
    if (!ApiV1Service::cookieJar()->setCookiesFromUrl({cookie}, origin))
        throw ReadError("the session cookie could not be stored");
}

QCoro::Task<> AuthService::signOut() { co_await clearCookies(); }

QCoro::Task<> AuthService::clearCookies()
{
    PersistentCookieJar *jar = co_await ApiV1Service::getCookieJar();
    jar->deleteAll();
}

QCoro::Task<bool> AuthService::PasswordChangeRequest(QString oldPassword, QString newPassword,
                                                     QString confirmPassword)
{
    Json body = Json::object();
    body["oldPassword"] = oldPassword.toStdString();
    body["newPassword"] = newPassword.toStdString();
    body["confirmPassword"] = confirmPassword.toStdString();
    const ApiReply reply = co_await ApiV1Service::putRequest(QStringLiteral("/password/update"),
                                                             std::move(body));
    co_return accepted(reply);
}
