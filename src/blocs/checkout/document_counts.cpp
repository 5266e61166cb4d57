#include "blocs/checkout/document_counts.h"

#include "models/wire.h"
#include "services/estimate.h"
#include "services/outcome.h"
#include "services/purchase.h"
#include "services/sales.h"

#include <limits>

namespace checkout {

namespace {

std::optional<int> wholeCount(const Json &data, const char *key)
{
    if (!data.is_object() || !data.contains(key))
        return std::nullopt;
    const Json &v = data.at(key);
    if (v.is_number_integer()) {
        const auto n = v.get<long long>();
        if (n >= 0 && n < std::numeric_limits<int>::max())
            return int(n);
    }
    return std::nullopt;
}

[[nodiscard]] QCoro::Task<Json> fetch(DocumentCount which)
{
    switch (which) {
    case DocumentCount::sales: co_return co_await SalesService::getNumberOfSales();
    case DocumentCount::purchases: co_return co_await PurchaseService::getNumberOfPurchases();
    case DocumentCount::estimates: co_return co_await EstimateService::getNumberOfEstimates();
    }
    co_return Json();
}

const char *keyOf(DocumentCount which)
{
    switch (which) {
    case DocumentCount::sales: return "numSales";
    case DocumentCount::purchases: return "numPurchases";
    case DocumentCount::estimates: return "numEstimates";
    }
    return "";
}

} // namespace

QCoro::Task<std::optional<int>> readCount(DocumentCount which)
{
    const Outcome<Json> data = co_await attempt(fetch(which), "checkout: reading a document count");
    if (!data)
        co_return std::nullopt;
    co_return wholeCount(*data, keyOf(which));
}

} // namespace checkout
