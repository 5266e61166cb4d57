/*
 * Builds report-test documents as JSON maps shaped like the backend's wire replies, so a test can
 * feed them to the client's readers without a server. product, line, payment and party make the
 * pieces, and order assembles them, wrapping a single line or payment into an array through
 * listOf. orders turns a list of such maps into Order values through Order::fromMap. The optional
 * extra objects let a test add or replace any key of a product or a line.
 */
#pragma once
// Orders, products and expenses of the report tests, written as the backend writes them on the wire.
#include "models/order.h"

#include <QList>
#include <QString>

namespace reportdata {

inline Json product(const char *name, double selling, double purchase, const Json &extra = Json::object())
{
    // The id derives from the name, so "Tea" gets "p-Tea", and two products of the same name share
    // an id.
    Json p = {{"_id", std::string("p-") + name},
              {"name", name},
              {"sellingPrice", selling},
              {"purchasePrice", purchase},
              {"quantity", 10},
              {"hsn", "0902"},
              {"GSTRate", "18"},
              {"saleCGST", "9.00"},
              {"saleSGST", "9.00"},
              {"saleIGST", "18.00"},
              {"baseSellingPrice", "100.00"},
              {"purchaseCGST", "3.60"},
              {"purchaseSGST", "3.60"},
              {"purchaseIGST", "7.20"},
              {"basePurchasePrice", "32.80"},
              {"createdAt", "2024-01-01T09:00:00.000"},
              {"__v", 0}};
    // Keys of extra are written last, so they replace the defaults: an extra of {"quantity": 2.5}
    // gives a stock of 2.5 instead of 10.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

inline Json line(const Json &product, double quantity, double price, const Json &extra = Json::object())
{
    // The product is embedded whole rather than named by its id, as the report reply carries it.
    Json l = {
        {"price", price},     {"quantity", quantity}, {"product", product},          {"saleCGST", "4.50"},
        {"saleSGST", "4.50"}, {"saleIGST", "9.00"},   {"baseSellingPrice", "50.00"}, {"discountAmt", "0"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        l[it.key()] = it.value();
    return l;
}

inline Json payment(const char *mode, const Json &amount, const char *id = nullptr)
{
    Json p = {{"mode", mode}, {"amount", amount}};
    // The _id key is set only when an id is passed; without one the payment has no _id at all.
    if (id)
        p["_id"] = id;
    return p;
}

inline Json party(const char *name)
{
    return {{"_id", std::string("party-") + name},
            {"name", name},
            {"phoneNumber", "9876543210"},
            {"type", "customer"},
            {"createdAt", "2024-01-01T09:00:00.000"},
            {"__v", 0}};
}

// A braced single element reads as that element rather than a list of it.
inline Json listOf(const Json &items)
{
    // A null argument gives an empty array rather than an array holding null.
    if (items.is_null())
        return Json::array();
    return items.is_array() ? items : Json::array({items});
}

// An order created at the local time given ("2024-03-05T10:15:00.000").
inline Json order(const char *createdAt, const Json &lines, const Json &payments = Json::array(),
                  const Json &partyObject = nullptr, const char *number = "1",
                  const char *taxFile = "monthly")
{
    // The id derives from createdAt, so two orders made at the same time share an id; the total is
    // always 0 here, whatever the lines.
    return {{"_id", std::string("o-") + createdAt},
            {"user", {{"_id", "u1"}, {"taxFile", taxFile}}},
            {"orderItems", listOf(lines)},
            {"modeOfPayment", listOf(payments)},
            {"party", partyObject},
            {"invoiceNum", number},
            {"total", 0},
            {"createdAt", createdAt},
            {"__v", 0}};
}

inline QList<Order> orders(std::initializer_list<Json> maps)
{
    QList<Order> out;
    for (const Json &m : maps)
        out.append(Order::fromMap(m));
    return out;
}

} // namespace reportdata
