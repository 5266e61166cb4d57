#include "blocs/checkout/document_counts.h"

namespace checkout {

QCoro::Task<std::optional<int>> readCount(DocumentCount which, CheckoutServices services)
{
    std::optional<Outcome<int>> count;
    switch (which) {
    case DocumentCount::sales: count.emplace(co_await services.sales.getNumberOfSales()); break;
    case DocumentCount::purchases: count.emplace(co_await services.purchases.getNumberOfPurchases()); break;
    case DocumentCount::estimates: count.emplace(co_await services.estimates.getNumberOfEstimates()); break;
    }
    if (!count || !*count)
        co_return std::nullopt;
    co_return **count;
}

} // namespace checkout
