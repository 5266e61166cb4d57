#pragma once
// The shop's expenses on the backend: the list, one expense, and writes.
#include "models/input/expense_form_input.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class ExpenseService {
public:
    virtual ~ExpenseService() = default;

    // The one instance every caller shares.
    static const ExpenseService &shared();

    // GET "/expense/all"; the expenses are under "allExpense".
    [[nodiscard]] virtual QCoro::Task<ApiReply> getAllExpense() const;
    // GET "/expense/<id>"; the expense is under "expense".
    [[nodiscard]] virtual QCoro::Task<ApiReply> getExpenseById(QString id) const;
    // POST "/add/expense".
    [[nodiscard]] virtual QCoro::Task<ApiReply> createExpense(ExpenseFormInput input) const;
    // PUT "/update/expense/<the input's id>".
    [[nodiscard]] virtual QCoro::Task<ApiReply> updateExpense(ExpenseFormInput input) const;
    // DELETE "/del/expense/<id>".
    [[nodiscard]] virtual QCoro::Task<ApiReply> deleteExpense(QString id) const;
};
