#include "models/expense.h"

Expense Expense::fromMap(const Json &map)
{
    wire::requireObject(map, "expense");
    Expense e;
    e.header = wire::readText(map, "header");
    e.amount = wire::readNumberRequired(map, "amount");
    e.description = wire::readText(map, "description");
    e.modeOfPayment = wire::readText(map, "modeOfPayment");
    e.id = wire::readText(map, "_id");
    // "date" when the backend has one, else the creation time.
    e.date = wire::field(map, "date") ? wire::readDateTime(map, "date")
                                      : wire::readDateTime(map, "createdAt");
    return e;
}
