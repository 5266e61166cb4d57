#include "blocs/expense/expense_cubit.h"

#include "services/detach.h"
#include "services/service_util.h"

#include <QPointer>

namespace {

// The "message" of a reply body, "" without one.
QString messageOf(const Json &body)
{
    const Json *message = body.is_object() ? wire::field(body, "message") : nullptr;
    return message && message->is_string() ? QString::fromStdString(message->get<std::string>()) : QString();
}

} // namespace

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
    const bool isNew = !input.id;
    ApiReply reply;
    try {
        if (isNew)
            reply = co_await m_service.createExpense(std::move(input));
        else
            reply = co_await m_service.updateExpense(std::move(input));
    } catch (const ApiError &e) {
        if (self)
            self->emitState(ExpenseError{e.message().value_or(QString::fromUtf8(e.what()))});
        co_return;
    } catch (const RequestError &e) {
        if (self)
            self->emitState(ExpenseError{QString::fromUtf8(e.what())});
        co_return;
    }
    if (!self)
        co_return;
    if (!svc::accepted(reply))
        emitState(ExpenseError{messageOf(reply.body)});
    else
        emitState(ExpenseCreated{});
}

QCoro::Task<> ExpenseCubit::deleteExpense(Expense expense)
{
    QPointer<ExpenseCubit> self(this);
    try {
        const ApiReply reply = co_await m_service.deleteExpense(expense.id.value_or(QStringLiteral("null")));
        if (!self)
            co_return;
        if (!svc::accepted(reply)) {
            emitState(ExpenseError{messageOf(reply.body)});
            co_return;
        }
    } catch (const RequestError &e) {
        if (!self)
            co_return;
        self->emitState(ExpenseError{QString::fromUtf8(e.what())});
    }
    detach(getExpense(), "reloading the expenses");
}
