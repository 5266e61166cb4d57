#include "services/billing_service.h"

#include "services/service_util.h"

const BillingService &BillingService::shared()
{
    static const BillingService instance;
    return instance;
}

QCoro::Task<Json> BillingService::getAllBillingOrder() const
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/billingOrder/all"));
    co_return svc::listAt(reply.body, "allBillingOrder");
}

// The backend's path word is "billingOrder" for listing and deleting, "billingorder" for writing.
QCoro::Task<ApiReply> BillingService::deleteBillingOrder(QString kotId) const
{
    co_return co_await ApiV1Service::deleteRequest(QStringLiteral("/billingOrder/")
                                                   + wire::pathSegment(kotId));
}

QCoro::Task<ApiReply> BillingService::updateBillingOrder(Order order) const
{
    co_return co_await ApiV1Service::putRequest(QStringLiteral("/billingorder/") + svc::segment(order.kotId),
                                                order.toMapForCopy());
}

QCoro::Task<ApiReply> BillingService::createBillingOrder(Order order) const
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/billingorder/new"), order.toMapForCopy());
}
