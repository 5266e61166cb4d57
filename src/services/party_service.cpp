#include "services/party_service.h"

#include "services/service_util.h"

namespace {

Query searchQueryOf(const QString &text, const QString &type)
{
    return Query{{QStringLiteral("searchQuery"), text},
                 {QStringLiteral("limit"), QString::number(PartyService::searchLimit)},
                 {QStringLiteral("type"), type}};
}

[[nodiscard]] QCoro::Task<QList<Party>> creditParties(QString path)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path);
    QList<Party> parties;
    for (const Json &element : svc::listAt(reply.body, "data"))
        parties.append(Party::fromMap(element));
    co_return parties;
}

} // namespace

const PartyService &PartyService::shared()
{
    static const PartyService instance;
    return instance;
}

QCoro::Task<QList<Party>> PartyService::getCreditSaleParties() const
{
    co_return co_await creditParties(QStringLiteral("/party/sale/credit"));
}

QCoro::Task<QList<Party>> PartyService::getCreditPurchaseParties() const
{
    co_return co_await creditParties(QStringLiteral("/party/purchase/credit"));
}

QCoro::Task<ApiReply> PartyService::getSearch(QString searchQuery, QString type) const
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/party/search"),
                                                searchQueryOf(searchQuery, type));
}

QCoro::Task<ApiReply> PartyService::createParty(PartyInput party) const
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/party/new"), party.toMap());
}

QCoro::Task<ApiReply> PartyService::updateParty(PartyInput party) const
{
    co_return co_await ApiV1Service::putRequest(QStringLiteral("/update/party/") + svc::segment(party.id),
                                                party.toMap());
}

QCoro::Task<ApiReply> PartyService::deleteParty(Party party) const
{
    co_return co_await ApiV1Service::deleteRequest(QStringLiteral("/del/party/") + svc::segment(party.id));
}
