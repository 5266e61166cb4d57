#include "services/service_util.h"

#include <limits>

namespace svc {

QString segment(const std::optional<QString> &value)
{
    return wire::pathSegment(value.value_or(QStringLiteral("null")));
}

bool accepted(const ApiReply &reply) { return (reply.status == 0 ? 400 : reply.status) <= 300; }

Json partyId(const Order &order)
{
    if (!order.party)
        return nullptr;
    return wire::text(order.party->id);
}

Json payments(const Order &order)
{
    if (!order.modeOfPayment)
        return nullptr;
    Json list = Json::array();
    for (const Json &entry : *order.modeOfPayment)
        list.push_back(entry);
    return list;
}

const Json &listAt(const Json &body, const char *key)
{
    wire::requireObject(body, "reply");
    const Json *value = wire::field(body, key);
    if (!value || !value->is_array())
        throw ReadError(std::string("\"") + key + "\": expected a list");
    return *value;
}

const Json &objectAt(const Json &body, const char *key)
{
    wire::requireObject(body, "reply");
    const Json *value = wire::field(body, key);
    if (!value)
        throw ReadError(std::string("\"") + key + "\": missing");
    return *value;
}

QCoro::Task<int> countAt(QString path, const char *key)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(std::move(path));
    const Json &value = objectAt(reply.body, key);
    if (value.is_number_integer()) {
        const auto n = value.get<long long>();
        if (n >= 0 && n < std::numeric_limits<int>::max())
            co_return int(n);
    }
    throw ReadError(std::string("\"") + key + "\": expected a whole count");
}

Query pageQuery(int page)
{
    return Query{{QStringLiteral("page"), QString::number(page)},
                 {QStringLiteral("limit"), QStringLiteral("20")}};
}

User userOf(const ApiReply &meReply)
{
    wire::requireObject(meReply.body, "\"/me\" reply");
    const Json *user = wire::field(meReply.body, "user");
    return User::fromMap(user ? *user : Json());
}

QCoro::Task<> sent(QCoro::Task<ApiReply> request) { co_await std::move(request); }

} // namespace svc
