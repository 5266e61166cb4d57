#include "services/auth.h"

#include "services/cookie_jar.h"
#include "services/service_util.h"

#include <QNetworkCookie>

namespace {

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

[[nodiscard]] QCoro::Task<std::optional<User>> signIn(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const ApiReply reply = co_await ApiV1Service::postRequest(QStringLiteral("/login"), std::move(body));
    if (!svc::accepted(reply))
        co_return std::nullopt;
    AuthService::saveCookie(reply);
    const Json &data = reply.body;
    if (!data.is_object() || !data.contains("user") || !data["user"].is_object())
        throw ReadError("the sign-in reply holds no user");
    co_return User::fromMap(data["user"]);
}

[[nodiscard]] QCoro::Task<> deleteCookies()
{
    PersistentCookieJar *jar = co_await ApiV1Service::getCookieJar();
    jar->deleteAll();
}

[[nodiscard]] QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword,
                                               QString confirmPassword)
{
    Json body = Json::object();
    body["oldPassword"] = oldPassword.toStdString();
    body["newPassword"] = newPassword.toStdString();
    body["confirmPassword"] = confirmPassword.toStdString();
    const ApiReply reply = co_await ApiV1Service::putRequest(QStringLiteral("/password/update"),
                                                             std::move(body));
    co_return svc::accepted(reply);
}

[[nodiscard]] QCoro::Task<bool> sessionStored()
{
    PersistentCookieJar *jar = co_await ApiV1Service::initCookiesManager();
    QUrl origin = ApiV1Service::backendOrigin();
    origin.setPath(QStringLiteral("/"));
    co_return jar && jar->hasCookieFor(origin);
}

} // namespace

const AuthService &AuthService::shared()
{
    static const AuthService instance;
    return instance;
}

QCoro::Task<Outcome<std::optional<User>>> AuthService::signInRequest(QString email, QString password) const
{
    // The log names the request, never its body.
    co_return co_await attempt(signIn(std::move(email), std::move(password)), "Sign-in");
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

QCoro::Task<Done> AuthService::signOut() const { co_return co_await clearCookies(); }

QCoro::Task<Done> AuthService::clearCookies() const
{
    co_return co_await attempt(deleteCookies(), "Deleting the stored cookies");
}

QCoro::Task<Outcome<bool>> AuthService::PasswordChangeRequest(QString oldPassword, QString newPassword,
                                                              QString confirmPassword) const
{
    co_return co_await attempt(
        changePassword(std::move(oldPassword), std::move(newPassword), std::move(confirmPassword)),
        "Changing the password");
}

QCoro::Task<Outcome<bool>> AuthService::hasSession() const
{
    co_return co_await attempt(sessionStored(), "Reading the stored session");
}
