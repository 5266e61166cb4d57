#pragma once
// States of the expense holder.
#include "models/expense.h"

#include <QList>
#include <QString>

#include <variant>

struct ExpenseInitial {};
// The list is loading or a save runs.
struct ExpenseLoading {};
// The expenses in the order of the reply.
struct ExpenseListRender {
    QList<Expense> expenses;
};
struct ExpenseError {
    QString message;
};
// An expense was created or updated.
struct ExpenseCreated {};

using ExpenseState =
    std::variant<ExpenseInitial, ExpenseLoading, ExpenseListRender, ExpenseError, ExpenseCreated>;
