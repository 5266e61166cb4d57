#include "blocs/checkout/checkout_totals.h"

#include "models/wire.h"

namespace checkout {

namespace {

// A number text as the products hold them; "null", absent or no number counts 0.
double amountOf(const std::optional<QString> &text) { return text ? wire::numberOrZero(*text) : 0.0; }

bool isNull(const std::optional<QString> &text) { return !text || *text == u"null"; }

double roundedTwo(double v) { return wire::parseStrictNumber(wire::twoDecimals(v)).value_or(v); }

} // namespace

QString totalPrice(const Order &order, OrderType type)
{
    double sum = 0;
    for (const OrderItemInput &line : order.orderItems) {
        double unit = 1;
        if (line.product)
            unit = type == OrderType::purchase ? line.product->purchasePrice : line.product->sellingPrice;
        sum += line.quantity * unit;
    }
    return wire::twoDecimals(sum);
}

QString totalgstPrice(const Order &order, OrderType type)
{
    double sum = 0;
    for (const OrderItemInput &line : order.orderItems) {
        if (!line.product)
            continue;
        const double gst = amountOf(type == OrderType::purchase ? line.product->purchaseIGST
                                                                : line.product->saleIGST);
        sum = roundedTwo(sum + gst * line.quantity);
    }
    return wire::twoDecimals(sum);
}

QString totalbasePrice(const Order &order, OrderType type)
{
    double sum = 0;
    for (const OrderItemInput &line : order.orderItems) {
        if (!line.product) {
            sum += line.quantity;
            continue;
        }
        const Product &p = *line.product;
        const bool purchase = type == OrderType::purchase;
        const std::optional<QString> &base = purchase ? p.basePurchasePrice : p.baseSellingPrice;
        const double unit = isNull(base) ? (purchase ? p.purchasePrice : p.sellingPrice)
                                         : wire::numberOrZero(*base);
        sum += unit * line.quantity;
    }
    return wire::twoDecimals(sum);
}

QString totalDiscount(const Order &order)
{
    double sum = 0;
    for (const OrderItemInput &line : order.orderItems)
        sum += wire::numberOrZero(line.discountAmt);
    return wire::twoDecimals(sum);
}

void resplitForViewing(Order &order)
{
    for (OrderItemInput &line : order.orderItems) {
        if (!line.product)
            continue;
        Product &p = *line.product;
        const double price = roundedTwo(line.price);
        p.sellingPrice = price;
        double rate = amountOf(p.GSTRate);
        if (rate <= -100) // no rate can take the whole price; such a record is read as untaxed
            rate = 0;
        const double base = price * 100 / (100 + rate);
        p.baseSellingPrice = wire::numberText(base);
        p.saleIGST = wire::twoDecimals(price - base);
        p.saleCGST = wire::twoDecimals((price - base) / 2);
        p.saleSGST = p.saleCGST;
    }
}

} // namespace checkout
