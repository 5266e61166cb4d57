#pragma once
// An order a consumer placed online, its lines and its delivery address, as the backend's "/myorders" replies
// carry them. Every field is optional; a present value of another type fails the read (an integer field takes
// neither a fraction nor a text).
#include "models/wire.h"

#include <QList>
#include <QString>

#include <optional>

struct ConsumerAddress {
    std::optional<QString> name;
    std::optional<QString> state;
    std::optional<QString> city;
    std::optional<qint64> phoneNumber;
    std::optional<QString> pinCode;
    std::optional<QString> streetAddress;
    std::optional<QString> additionalInfo;
    std::optional<QString> landmark;
    std::optional<QString> latitude;
    std::optional<QString> longitude;

    static ConsumerAddress fromJson(const Json &map);
    Json toJson() const;
};

// One line of an online order.
struct Items {
    std::optional<QString> productId;
    std::optional<QString> productName;
    std::optional<qint64> productPrice;
    std::optional<QString> productImage;
    std::optional<qint64> quantity;
    std::optional<QString> status; // lower case: "pending", "confirmed", "on the way", ...
    std::optional<QString> sellerId;
    std::optional<QString> sellerName;
    std::optional<QString> id; // "_id"

    static Items fromJson(const Json &map);
    Json toJson() const;
};

struct OnlineOrder {
    std::optional<ConsumerAddress> addresses;
    std::optional<QString> id;         // "_id"
    std::optional<QList<Items>> items; // absent stays absent, never an empty list
    std::optional<QString> consumer;
    std::optional<QString> createdAt; // a date-time text; its first ten characters are the date
    std::optional<qint64> revision;   // "__v"

    static OnlineOrder fromJson(const Json &map);
    // "addresses" and "items" only when present; the other keys always, null when absent.
    Json toJson() const;
};
