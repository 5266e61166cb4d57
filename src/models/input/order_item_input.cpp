#include "models/input/order_item_input.h"

namespace {

const char *const kSaleReturnLineId = "657442744ee866a10928da95";

// The GST and base texts travel as held, "0" in place of "null".
Json gstText(const std::optional<QString> &v)
{
    return (!v || *v == u"null") ? Json("0") : Json(v->toStdString());
}

} // namespace

OrderItemInput OrderItemInput::fromMap(const Json &map)
{
    ProductReader products;
    return fromMap(map, products);
}

OrderItemInput OrderItemInput::fromMap(const Json &map, ProductReader &products)
{
    wire::requireObject(map, "order line");
    OrderItemInput line;
    line.price = wire::readParsedNumber(map, "price", std::nullopt);
    line.quantity = wire::readNumber(map, "quantity", 0);
    if (const Json *product = wire::field(map, "product"); product && product->is_object())
        line.product = products.read(*product);
    line.saleCGST = wire::readAsText(map, "saleCGST");
    line.saleSGST = wire::readAsText(map, "saleSGST");
    line.baseSellingPrice = wire::readAsText(map, "baseSellingPrice");
    line.saleIGST = wire::readAsText(map, "saleIGST");
    line.discountAmt = wire::readAsText(map, "discountAmt");
    return line;
}

Json OrderItemInput::saleForm(Json productValue) const
{
    // A line read from a reply may lack its product object; it is then written from its own
    // stored price and GST texts, so nothing of it is lost.
    const double unitPrice = product ? product->sellingPrice : price;
    const auto &cgst = product ? product->saleCGST : saleCGST;
    const auto &sgst = product ? product->saleSGST : saleSGST;
    const auto &base = product ? product->baseSellingPrice : baseSellingPrice;
    const auto &igst = product ? product->saleIGST : saleIGST;
    // A discount read as "null" is no discount.
    const QString discount = discountAmt == u"null" ? QStringLiteral("0") : discountAmt;

    Json m = Json::object();
    m["price"] = unitPrice;
    m["quantity"] = quantity;
    m["product"] = std::move(productValue);
    m["saleCGST"] = gstText(cgst);
    m["saleSGST"] = gstText(sgst);
    m["baseSellingPrice"] = gstText(base);
    m["saleIGST"] = gstText(igst);
    m["discountAmt"] = discount.toStdString();
    m["originalbaseSellingPrice"] = wire::numberText(wire::numberOrZero(base.value_or(QString()))
                                                     + wire::numberOrZero(discount))
                                        .toStdString();
    return m;
}

Json OrderItemInput::toMapCopy() const
{
    return saleForm(product ? product->toMapForBilling() : Json(nullptr));
}

Json OrderItemInput::toSaleMap() const { return saleForm(product ? wire::text(product->id) : Json(nullptr)); }

Json OrderItemInput::toPurchaseMap() const
{
    Json m = Json::object();
    m["price"] = product ? Json(product->purchasePrice) : Json(1);
    m["discount"] = 0;
    m["quantity"] = quantity;
    m["product"] = product ? wire::text(product->id) : Json(nullptr);
    return m;
}

Json OrderItemInput::toSaleReturnMap() const
{
    Json m = Json::object();
    m["price"] = product ? Json(product->sellingPrice) : Json(1);
    m["quantity"] = quantity;
    m["product"] = product ? wire::text(product->id) : Json(nullptr);
    m["_id"] = kSaleReturnLineId;
    return m;
}
