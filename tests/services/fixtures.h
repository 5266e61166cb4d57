#pragma once
// Records the service tests send, and a reply that suits every request they make.
#include "records.h"
#include "scripted_responder.h"

#include "models/order.h"
#include "models/product.h"
#include "models/wire.h"

#include <QByteArray>
#include <QRegularExpression>

namespace fixtures {

// A product with a GST split: 100.00 taxable, 9.00 + 9.00 GST, 118 GST-included.
inline Product tea()
{
    Product p =
        ProductRecord(QStringLiteral("Tea")).id(QStringLiteral("p1")).price(118).purchase(100).stock(10);
    p.saleCGST = p.saleSGST = QStringLiteral("9.00");
    p.saleIGST = QStringLiteral("null");
    p.baseSellingPrice = QStringLiteral("100.00");
    return p;
}

inline OrderItemInput line(double quantity, QString discount = QStringLiteral("0"))
{
    return lineOf(tea(), quantity, discount);
}

inline Party customer()
{
    Party p;
    p.id = QStringLiteral("c1");
    p.name = QStringLiteral("Asha");
    return p;
}

// A sale as checkout hands it over: one line, cash, a party and the bill-to texts.
inline Order sale()
{
    Order o;
    o.kotId = QStringLiteral("2024-03-05 14:07:09.120345");
    o.orderItems = {line(2)};
    o.modeOfPayment = QList<Json>{Json{{"mode", "Cash"}, {"amount", 236.0}}};
    o.party = customer();
    o.reciverName = QStringLiteral("R");
    o.businessName = QStringLiteral("B");
    o.businessAddress = QStringLiteral("A");
    o.gst = QStringLiteral("G");
    o.tableNo = QStringLiteral("-1");
    return o;
}

// The sale line of tea() x2 as the sale and estimate bodies write it.
inline const char *teaSaleLine()
{
    return R"({"price":118.0,"quantity":2.0,"product":"p1","saleCGST":"9.00","saleSGST":"9.00",)"
           R"("baseSellingPrice":"100.00","saleIGST":"0","discountAmt":"0","originalbaseSellingPrice":"100.0"})";
}

// A body's "createdAt" local time text, replaced by <now> so the rest compares byte for byte.
inline QByteArray maskCreatedAt(QByteArray body, QString *seen = nullptr)
{
    static const QRegularExpression re(QStringLiteral("\"createdAt\":\"([^\"]*)\""));
    const auto m = re.match(QString::fromUtf8(body));
    if (!m.hasMatch())
        return body;
    if (seen)
        *seen = m.captured(1);
    return body.replace(m.captured(0).toUtf8(), QByteArray(R"("createdAt":"<now>")"));
}

} // namespace fixtures
