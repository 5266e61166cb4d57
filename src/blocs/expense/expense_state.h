#pragma once
// States of the expense holder.
#include "models/expense.h"
#include "models/input/expense_form_input.h"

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
    // Why a load failed (the backend's message, the network's reason); empty after a failed save.
    QString detail;
};
// An expense was created or updated.
struct ExpenseCreated {};
// The expense to edit, as the form shows it.
struct ExpenseFetched {
    ExpenseFormInput input;
};

using ExpenseState = std::variant<ExpenseInitial, ExpenseLoading, ExpenseListRender, ExpenseError,
                                  ExpenseCreated, ExpenseFetched>;
