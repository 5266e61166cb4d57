#include "services/search_product.h"

#include "services/api_v1.h"
#include "services/service_util.h"
#include "services/user.h"

namespace {

Query keywordQuery(const QString &keyword) { return Query{{QStringLiteral("keyword"), keyword}}; }

QList<Product> readProducts(const Json &list)
{
    QList<Product> products;
    products.reserve(qsizetype(list.size()));
    for (const Json &element : list)
        products.append(Product::fromMap(element));
    return products;
}

} // namespace

QCoro::Task<QList<Product>> SearchProductServices::searchproduct(QString keyword) const
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/inventory/me"),
                                                             keywordQuery(keyword));
    co_return readProducts(svc::listAt(reply.body, "inventories"));
}

QCoro::Task<QList<Product>> SearchProductServices::allproduct(int page) const
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/inventory/me"),
                                                             svc::pageQuery(page));
    co_return readProducts(svc::listAt(reply.body, "inventories"));
}

QCoro::Task<QList<Product>> SearchProductServices::searchByExpiry(int days) const
{
    const User user = co_await UserService::signedInUser();
    const ApiReply reply = co_await ApiV1Service::getRequest(
        QStringLiteral("/inventory/") + svc::segment(user.id) + QStringLiteral("/expiring/")
        + QString::number(days));
    wire::requireObject(reply.body, "expiring products reply");
    const Json *items = wire::field(reply.body, "expiringItems");
    if (!items)
        co_return QList<Product>{};
    if (!items->is_array())
        throw ReadError("\"expiringItems\": expected a list");
    co_return readProducts(*items);
}
