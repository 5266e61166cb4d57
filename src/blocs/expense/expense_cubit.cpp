#include "blocs/expense/expense_cubit.h"

#include "services/detach.h"
#include "services/outcome.h"
#include "services/service_util.h"

#include <QPointer>

ExpenseCubit::ExpenseCubit(QObject *parent) : ExpenseCubit(ExpenseService::shared(), parent) {}

ExpenseCubit::ExpenseCubit(const ExpenseService &service, QObject *parent)
    : Cubit<ExpenseState>(ExpenseInitial{}, parent), m_service(service)
{
}

namespace {

// Null when the reply was refused; the expenses otherwise. A reply that does not read throws.
[[nodiscard]] QCoro::Task<std::optional<QList<Expense>>> readAll(const ExpenseService &service)
{
    const ApiReply reply = co_await service.getAllExpense();
    if (!svc::accepted(reply))
        co_return std::nullopt;
    QList<Expense> expenses;
    for (const Json &element : svc::listAt(reply.body, "allExpense"))
        expenses.append(Expense::fromMap(element));
    co_return expenses;
}

[[nodiscard]] QCoro::Task<ExpenseFormInput> readOne(const ExpenseService &service, QString id)
{
    const ApiReply reply = co_await service.getExpenseById(std::move(id));
    const Json *expense = reply.body.is_object() ? wire::field(reply.body, "expense") : nullptr;
    if (!expense)
        throw ReadError("\"expense\": missing");
    co_return ExpenseFormInput::fromMap(*expense);
}

} // namespace

QCoro::Task<> ExpenseCubit::getExpense()
{
    QPointer<ExpenseCubit> self(this);
    const quint64 serial = ++m_fetchSerial;
    emitState(ExpenseLoading{});
    Outcome<std::optional<QList<Expense>>> read = co_await attempt(readAll(m_service),
                                                                   "Loading the expenses");
    if (!self || serial != m_fetchSerial)
        co_return;
    if (!read)
        emitState(ExpenseError{fetchFailed, shownMessage(read.failure())});
    else if (!*read)
        emitState(ExpenseError{fetchFailed});
    else
        emitState(ExpenseListRender{std::move(**read)});
}

QCoro::Task<> ExpenseCubit::getExpenseById(QString id)
{
    QPointer<ExpenseCubit> self(this);
    emitState(ExpenseLoading{});
    Outcome<ExpenseFormInput> read = co_await attempt(readOne(m_service, std::move(id)),
                                                      "Loading an expense");
    if (!self)
        co_return;
    if (read)
        emitState(ExpenseFetched{std::move(*read)});
    else
        emitState(ExpenseError{loadFailed, shownMessage(read.failure())});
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
