#pragma once
// What the expense screen tests share: the party tests' fixture (real backend behind the recording proxy, a
// navigator, snack bars) with a navigator that builds the two expense screens, and expenses stored directly.
#include "party_fixture.h"

#include "models/input/expense_form_input.h"
#include "services/api_v1.h"

// The two expense screens, for the party fixture to build.
inline QStringList expenseScreens()
{
    return {QStringLiteral("/expense"), QStringLiteral("/create_expense")};
}

// An expense stored on the backend as the form would send it; answers its id.
inline QString storeExpense(const QString &header, const QString &amount, const QString &isoDate,
                            std::optional<QString> description = QStringLiteral("Weekly"),
                            const QString &mode = QStringLiteral("Cash"))
{
    ExpenseFormInput input;
    input.header = header;
    input.amount = amount;
    input.description = std::move(description);
    input.modeOfPayment = mode;
    input.date = wire::parseDateTime(isoDate);
    const ApiReply reply = awaitTask(
        ApiV1Service::postRequest(QStringLiteral("/add/expense"), input.toMap()));
    return QString::fromStdString(reply.body["expense"]["_id"].get<std::string>());
}
