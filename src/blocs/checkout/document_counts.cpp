#include "blocs/checkout/document_counts.h"

#include "services/estimate.h"
#include "services/purchase.h"
#include "services/sales.h"

namespace checkout {

QCoro::Task<std::optional<int>> readCount(DocumentCount which)
{
    std::optional<Outcome<int>> count;
    switch (which) {
    case DocumentCount::sales: count.emplace(co_await SalesService::shared().getNumberOfSales()); break;
    case DocumentCount::purchases:
        count.emplace(co_await PurchaseService::shared().getNumberOfPurchases());
        break;
    case DocumentCount::estimates:
        count.emplace(co_await EstimateService::shared().getNumberOfEstimates());
        break;
    }
    if (!count || !*count)
        co_return std::nullopt;
    co_return **count;
}

} // namespace checkout
