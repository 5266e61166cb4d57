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

[[nodiscard]] QCoro::Task<QList<Product>> listOf(Query query)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/inventory/me"),
                                                             std::move(query));
    co_return readProducts(svc::listAt(reply.body, "inventories"));
}

[[nodiscard]] QCoro::Task<QList<Product>> expiring(int days)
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

} // namespace

const SearchProductServices &SearchProductServices::shared()
{
    static const SearchProductServices instance;
    return instance;
}

QCoro::Task<Outcome<QList<Product>>> SearchProductServices::searchproduct(QString keyword) const
{
    co_return co_await attempt(listOf(keywordQuery(keyword)), "Searching the products");
}

QCoro::Task<Outcome<QList<Product>>> SearchProductServices::allproduct(int page) const
{
    co_return co_await attempt(listOf(svc::pageQuery(page)), "Loading the products");
}

QCoro::Task<Outcome<QList<Product>>> SearchProductServices::searchByExpiry(int days) const
{
    co_return co_await attempt(expiring(days), "Loading the expiring products");
}
