#include "blocs/expense/expense_cubit.h"

#include "blocs/failure.h"
#include "services/detach.h"
#include "services/service_util.h"

#include <QPointer>

ExpenseCubit::ExpenseCubit(QObject *parent) : ExpenseCubit(ExpenseService::shared(), parent) {}

ExpenseCubit::ExpenseCubit(const ExpenseService &service, QObject *parent)
    : Cubit<ExpenseState>(ExpenseInitial{}, parent), m_service(service)
{
}

QCoro::Task<> ExpenseCubit::getExpense()
{
    QPointer<ExpenseCubit> self(this);
    const quint64 serial = ++m_fetchSerial;
    emitState(ExpenseLoading{});
    const ApiReply reply = co_await m_service.getAllExpense();
    if (!self || serial != m_fetchSerial)
        co_return;
    if (!svc::accepted(reply)) {
        emitState(ExpenseError{fetchFailed});
        co_return;
    }
    QList<Expense> expenses;
    for (const Json &element : svc::listAt(reply.body, "allExpense"))
        expenses.append(Expense::fromMap(element));
    emitState(ExpenseListRender{std::move(expenses)});
}

QCoro::Task<> ExpenseCubit::createExpense(ExpenseFormInput input)
{
    QPointer<ExpenseCubit> self(this);
    emitState(ExpenseLoading{});
    // No co_await inside ?:, so only the chosen request is made.
    QCoro::Task<ApiReply> saving = input.id ? m_service.updateExpense(std::move(input))
                                            : m_service.createExpense(std::move(input));
    const Outcome<ApiReply> reply = co_await attempt(std::move(saving), "Saving the expense");
    if (!self)
        co_return;
    if (!reply)
        emitState(ExpenseError{reply.failure().description()});
    else if (!svc::accepted(*reply))
        emitState(ExpenseError{replyMessage(reply->body).value_or(QString())});
    else
        emitState(ExpenseCreated{});
}

QCoro::Task<> ExpenseCubit::deleteExpense(Expense expense)
{
    QPointer<ExpenseCubit> self(this);
    const QString id = expense.id.value_or(QStringLiteral("null"));
    const Outcome<ApiReply> reply = co_await attempt(m_service.deleteExpense(id), "Deleting the expense");
    if (!self)
        co_return;
    if (!reply) {
        // The error's own text; the list is fetched again all the same.
        emitState(ExpenseError{reply.failure().what});
    } else if (!svc::accepted(*reply)) {
        emitState(ExpenseError{replyMessage(reply->body).value_or(QString())});
        co_return;
    }
    detach(getExpense(), "reloading the expenses");
}
