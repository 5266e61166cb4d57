#include "services/set_or_change_pin.h"

#include "models/wire.h"
#include "services/api_v1.h"

namespace {

Json pinBody(const char *key, qint64 pin)
{
    Json body = Json::object();
    body[key] = pin;
    return body;
}

[[nodiscard]] QCoro::Task<bool> readStatus()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/pinstatus"));
    if (reply.body.is_boolean())
        co_return reply.body.get<bool>();
    if (reply.body.is_object()) {
        const auto it = reply.body.find("status");
        if (it != reply.body.end() && it->is_boolean())
            co_return it->get<bool>();
    }
    throw ReadError("the PIN status reply holds no boolean \"status\"");
}

[[nodiscard]] QCoro::Task<bool> checkPin(qint64 pin)
{
    const ApiReply reply = co_await ApiV1Service::postRequest(QStringLiteral("/verifypin"),
                                                              pinBody("pin", pin));
    if (reply.body.is_object()) {
        const auto it = reply.body.find("success");
        if (it != reply.body.end() && it->is_boolean())
            co_return it->get<bool>();
    }
    throw ReadError("the PIN check reply holds no boolean \"success\"");
}

// Writes whose reply carries nothing the client reads.
[[nodiscard]] QCoro::Task<> post(QString path, Json body)
{
    co_await ApiV1Service::postRequest(path, std::move(body));
}

} // namespace

const PinService &PinService::shared()
{
    static const PinService instance;
    return instance;
}

std::optional<qint64> PinService::parsePin(const QString &text)
{
    // A PIN is a handful of digits; more than 18 could not be a number of ours anyway.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QCoro::Task<Outcome<bool>> PinService::pinStatus() const
{
    co_return co_await attempt(readStatus(), "Reading the PIN status");
}

QCoro::Task<Outcome<bool>> PinService::verifyPin(qint64 pin) const
{
    co_return co_await attempt(checkPin(pin), "Checking the PIN");
}

QCoro::Task<Done> PinService::setPin(qint64 pin) const
{
    co_return co_await attempt(post(QStringLiteral("/getpin"), pinBody("pin", pin)), "Setting the PIN");
}

QCoro::Task<Done> PinService::changePin(qint64 oldPin, qint64 newPin) const
{
    Json body = Json::object();
    body["newPin"] = newPin;
    body["oldPin"] = oldPin;
    co_return co_await attempt(post(QStringLiteral("/editpin"), std::move(body)), "Changing the PIN");
}

QCoro::Task<Done> PinService::deletePin(qint64 pin) const
{
    co_return co_await attempt(post(QStringLiteral("/deletepin"), pinBody("pin", pin)), "Deleting the PIN");
}
