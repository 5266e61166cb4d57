#include "services/ledger_service.h"

#include "services/service_util.h"

namespace {

[[nodiscard]] QCoro::Task<QList<Order>> history(QString path, Order (*read)(const Json &))
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path);
    QList<Order> entries;
    for (const Json &element : svc::listAt(reply.body, "data"))
        entries.append(read(element));
    co_return entries;
}

[[nodiscard]] QCoro::Task<Party> partyAt(QString path)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path);
    wire::requireObject(reply.body, "reply");
    const Json *data = wire::field(reply.body, "data");
    co_return Party::fromMap(data ? *data : Json());
}

Json totalBody(double total)
{
    Json body = Json::object();
    body["total"] = total;
    return body;
}

} // namespace

QCoro::Task<QList<Order>> SpecificPartyService::getSalesCreditHistory(QString partyId) const
{
    co_return co_await history(QStringLiteral("/sales/credit-history/") + wire::pathSegment(partyId),
                               &Order::fromMapForParty);
}

QCoro::Task<QList<Order>> SpecificPartyService::getpurchaseCreditHistory(QString partyId) const
{
    co_return co_await history(QStringLiteral("/purchase/credit-history/") + wire::pathSegment(partyId),
                               &Order::fromMap);
}

QCoro::Task<Party> SpecificPartyService::getCreditSaleParty(QString partyId) const
{
    co_return co_await partyAt(QStringLiteral("/party/sale/credit/") + wire::pathSegment(partyId));
}

QCoro::Task<Party> SpecificPartyService::getCreditPurchaseParty(QString partyId) const
{
    co_return co_await partyAt(QStringLiteral("/party/purchase/credit/") + wire::pathSegment(partyId));
}

QCoro::Task<ApiReply> SpecificPartyService::updateSalesCredit(Party entry) const
{
    co_return co_await ApiV1Service::postRequest(
        QStringLiteral("/sales/credit-history/") + svc::segment(entry.id), entry.toMap());
}

QCoro::Task<ApiReply> SpecificPartyService::updatepurchasedCredit(Party entry) const
{
    co_return co_await ApiV1Service::postRequest(
        QStringLiteral("/purchase/credit-history/") + svc::segment(entry.id), entry.toMap());
}

QCoro::Task<ApiReply> SpecificPartyService::updateSaleAmount(QString entryId, double total) const
{
    co_return co_await ApiV1Service::putRequest(
        QStringLiteral("/upd/salesOrder/") + wire::pathSegment(entryId), totalBody(total));
}

QCoro::Task<ApiReply> SpecificPartyService::updatepurchasedAmount(QString entryId, double total) const
{
    co_return co_await ApiV1Service::putRequest(
        QStringLiteral("/upd/purchaseOrder/") + wire::pathSegment(entryId), totalBody(total));
}

QCoro::Task<ApiReply> SpecificPartyService::deletesaleAmount(QString entryId) const
{
    co_return co_await ApiV1Service::deleteRequest(QStringLiteral("/salesOrder/")
                                                   + wire::pathSegment(entryId));
}

QCoro::Task<ApiReply> SpecificPartyService::deletepurchaseAmount(QString entryId) const
{
    co_return co_await ApiV1Service::deleteRequest(QStringLiteral("/purchaseOrder/")
                                                   + wire::pathSegment(entryId));
}
