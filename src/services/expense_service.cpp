#include "services/expense_service.h"

#include "services/service_util.h"

const ExpenseService &ExpenseService::shared()
{
    static const ExpenseService instance;
    return instance;
}

QCoro::Task<ApiReply> ExpenseService::getAllExpense() const
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/expense/all"));
}

QCoro::Task<ApiReply> ExpenseService::getExpenseById(QString id) const
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/expense/") + svc::segment(id));
}

QCoro::Task<ApiReply> ExpenseService::createExpense(ExpenseFormInput input) const
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/add/expense"), input.toMap());
}

QCoro::Task<ApiReply> ExpenseService::updateExpense(ExpenseFormInput input) const
{
    co_return co_await ApiV1Service::putRequest(QStringLiteral("/update/expense/") + svc::segment(input.id),
                                                input.toMap());
}

QCoro::Task<ApiReply> ExpenseService::deleteExpense(QString id) const
{
    co_return co_await ApiV1Service::deleteRequest(QStringLiteral("/del/expense/") + svc::segment(id));
}
