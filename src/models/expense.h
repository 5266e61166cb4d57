#pragma once
// One expense as read for display.
#include "models/wire.h"

#include <QString>

#include <optional>

struct Expense {
    std::optional<QString> header;
    double amount = 0;
    std::optional<QString> description;
    std::optional<QString> modeOfPayment; // "Cash" or "Bank Transfer"
    std::optional<QString> id;            // "_id"
    DateTime date;

    static Expense fromMap(const Json &map);
};
