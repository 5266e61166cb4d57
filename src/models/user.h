#pragma once
// The signed-in shop, printed on invoices.
#include "models/wire.h"

#include <QString>

#include <optional>

struct User {
    std::optional<QString> email;
    std::optional<Json> address; // as received: a text of comma-separated parts
    std::optional<QString> businessName;
    std::optional<qint64> phoneNumber;
    std::optional<QString> id;      // "_id"
    std::optional<QString> taxFile; // "quarterly" gives the short report layout
    std::optional<QString> GstIN;
    std::optional<QString> dlNum;

    // The "user" object of the sign-in and "/me" replies.
    static User fromMap(const Json &map);
    // The user embedded in a stored order: its id and tax-filing setting only.
    static User fromMMap(const Json &map);

    bool operator==(const User &) const = default;
};
