#include "blocs/product_form/product_gst.h"

#include "models/wire.h"

#include <QRegularExpression>

namespace product_form {

std::optional<double> asNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return wire::parseStrictNumber(*text);
}

namespace {

// The tax inside a GST-inclusive amount: IGST is all of it, SGST and CGST half each, every one rounded
// on its own (so the halves may add up to a hundredth more or less than IGST).
struct Split {
    QString half;
    QString whole;
};

Split split(double tax) { return {wire::twoDecimals(tax / 2), wire::twoDecimals(tax)}; }

void setSaleTax(ProductFormInput &input, double tax)
{
    const Split parts = split(tax);
    input.salesgst = parts.half;
    input.salecgst = parts.half;
    input.saleigst = parts.whole;
}

} // namespace

ShownPrices calculate(ProductFormInput &input, GstMode mode)
{
    ShownPrices shown;
    if (!input.gstRate || !input.condition)
        return shown;
    const std::optional<double> rate = asNumber(input.gstRate);
    if (!rate)
        return shown;
    const double divisor = 100 + *rate;

    if (mode == GstMode::included && input.sellingPrice) {
        const std::optional<double> selling = asNumber(input.sellingPrice);
        if (!selling)
            return shown;
        const double base = *selling * 100 / divisor;
        setSaleTax(input, *selling - base);
        input.baseSellingPriceGst = wire::twoDecimals(base);
        shown.baseSellingPrice = input.baseSellingPriceGst;
    }

    if (mode == GstMode::excluded) {
        const std::optional<double> base = asNumber(input.baseSellingPriceGst);
        if (!base)
            return shown;
        const double selling = *base + *base * (*rate / 100);
        // The stored price keeps every digit of the sum; the field shows it to the paisa.
        input.sellingPrice = wire::numberText(selling);
        setSaleTax(input, selling - *base);
        shown.sellingPrice = wire::twoDecimals(selling);
    }

    splitPurchase(input);
    return shown;
}

void splitPurchase(ProductFormInput &input)
{
    if (!input.gstRate || !input.condition || !input.purchasePrice)
        return;
    const std::optional<double> rate = asNumber(input.gstRate);
    const std::optional<double> purchase = asNumber(input.purchasePrice);
    if (!rate || !purchase)
        return;
    const double base = *purchase * 100 / (100 + *rate);
    const Split tax = split(*purchase - base);
    input.purchasesgst = tax.half;
    input.purchasecgst = tax.half;
    input.purchaseigst = tax.whole;
    input.basePurchasePriceGst = wire::twoDecimals(base);
}

namespace {

std::optional<QString> checkNumber(const QString &text, const std::optional<QString> &whenEmpty)
{
    if (text.contains(u','))
        return messages::comma;
    if (text.isEmpty())
        return whenEmpty;
    if (!wire::parseStrictNumber(text))
        return messages::notNumber;
    return std::nullopt;
}

} // namespace

std::optional<QString> checkSellingPrice(const QString &text)
{
    return checkNumber(text, messages::sellingPrice);
}

std::optional<QString> checkPurchasePrice(const QString &text) { return checkNumber(text, std::nullopt); }

std::optional<QString> checkRate(const QString &text)
{
    if (text.isEmpty())
        return messages::rate;
    return checkNumber(text, std::nullopt);
}

std::optional<QString> checkQuantity(const QString &text)
{
    if (const auto message = checkNumber(text, std::nullopt))
        return message;
    if (!text.isEmpty() && *wire::parseStrictNumber(text) > 99999)
        return messages::maximum;
    return std::nullopt;
}

std::optional<QString> checkOptionalNumber(const QString &text) { return checkNumber(text, std::nullopt); }

std::optional<QList<SubProduct>> linkSubProducts(const QString &name, const QString &quantityText,
                                                 const QList<Product> &results)
{
    QList<SubProduct> links;
    for (const Product &product : results) {
        if (product.name.value_or(QString()) != name || !product.name)
            continue;
        const std::optional<double> quantity = wire::parseStrictNumber(quantityText);
        if (!quantity)
            return std::nullopt;
        SubProduct link;
        link.name = name;
        link.inventoryId = product.id;
        link.quantity = *quantity;
        links.append(link);
    }
    return links;
}

bool wantsSuggestions(const QString &text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    return !text.isEmpty() && !wholeNumber.match(text.trimmed()).hasMatch();
}

} // namespace product_form
