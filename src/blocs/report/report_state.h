#pragma once
// States of the report holder.
#include "models/expense.h"
#include "models/order.h"
#include "models/product.h"

#include <QList>

#include <optional>
#include <variant>

struct ReportInitial {};
// A report is being fetched.
struct ReportLoading {};
// The fetched report: exactly one of the lists is set, in the order of the reply.
struct ReportsView {
    std::optional<QList<Expense>> expenses;
    std::optional<QList<Order>> orders;
    std::optional<QList<Product>> product;
};

using ReportState = std::variant<ReportInitial, ReportLoading, ReportsView>;
