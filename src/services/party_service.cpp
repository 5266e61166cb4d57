#include "services/party_service.h"

#include "services/api_v1.h"
#include "services/service_util.h"

namespace {

Query searchQueryOf(const QString &text, const QString &type)
{
    return Query{{QStringLiteral("searchQuery"), text},
                 {QStringLiteral("limit"), QString::number(PartyService::searchLimit)},
                 {QStringLiteral("type"), type}};
}

[[nodiscard]] QCoro::Task<QList<Party>> partiesAt(QString path, Query query, const char *key)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path, std::move(query));
    QList<Party> parties;
    for (const Json &element : svc::listAt(reply.body, key))
        parties.append(Party::fromMap(element));
    co_return parties;
}

} // namespace

const PartyService &PartyService::shared()
{
    static const PartyService instance;
    return instance;
}

QCoro::Task<Outcome<QList<Party>>> PartyService::getCreditSaleParties() const
{
    co_return co_await attempt(partiesAt(QStringLiteral("/party/sale/credit"), {}, "data"),
                               "Fetching the credit parties");
}

QCoro::Task<Outcome<QList<Party>>> PartyService::getCreditPurchaseParties() const
{
    co_return co_await attempt(partiesAt(QStringLiteral("/party/purchase/credit"), {}, "data"),
                               "Fetching the credit parties");
}

QCoro::Task<Outcome<QList<Party>>> PartyService::getSearch(QString searchQuery, QString type) const
{
    co_return co_await attempt(
        partiesAt(QStringLiteral("/party/search"), searchQueryOf(searchQuery, type), "allParty"),
        "Searching the parties");
}

QCoro::Task<Done> PartyService::createParty(PartyInput party) const
{
    co_return co_await attempt(
        svc::sent(ApiV1Service::postRequest(QStringLiteral("/party/new"), party.toMap())),
        "Creating a party");
}

QCoro::Task<Done> PartyService::updateParty(PartyInput party) const
{
    co_return co_await attempt(svc::sent(ApiV1Service::putRequest(
                                   QStringLiteral("/update/party/") + svc::segment(party.id), party.toMap())),
                               "Updating the party");
}

QCoro::Task<Done> PartyService::deleteParty(Party party) const
{
    co_return co_await attempt(
        svc::sent(ApiV1Service::deleteRequest(QStringLiteral("/del/party/") + svc::segment(party.id))),
        "Deleting a party");
}
