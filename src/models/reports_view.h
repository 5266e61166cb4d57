#pragma once
// One fetched report: exactly one of the lists is set, in the order of the reply.
#include "models/expense.h"
#include "models/order.h"
#include "models/product.h"

#include <QList>

#include <optional>

struct ReportsView {
    std::optional<QList<Expense>> expenses;
    std::optional<QList<Order>> orders;
    std::optional<QList<Product>> product;
};
