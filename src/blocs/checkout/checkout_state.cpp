#include "blocs/checkout/checkout_state.h"

#include "blocs/checkout/checkout_form.h"
#include "blocs/checkout/checkout_totals.h"

bool CheckoutState::showsPartyColumn() const
{
    return (orderType != OrderType::estimate && !viewOnly) || convertToSale;
}

bool CheckoutState::showsPaymentRows() const
{
    return showsPartyColumn() && orderType != OrderType::saleReturn;
}

QString CheckoutState::partyType() const
{
    return orderType == OrderType::purchase ? QStringLiteral("supplier") : QStringLiteral("customer");
}

QStringList CheckoutState::modes() const
{
    QStringList out;
    for (const PaymentRow &row : rows)
        out << row.mode;
    return out;
}

QStringList CheckoutState::amounts() const
{
    QStringList out;
    for (const PaymentRow &row : rows)
        out << row.amount;
    return out;
}

QString CheckoutState::totalPrice() const { return checkout::totalPrice(order, orderType); }
QString CheckoutState::totalgstPrice() const { return checkout::totalgstPrice(order, orderType); }
QString CheckoutState::totalbasePrice() const { return checkout::totalbasePrice(order, orderType); }
QString CheckoutState::totalDiscount() const { return checkout::totalDiscount(order); }

std::optional<QString> CheckoutState::validateParty(const QString &text) const
{
    if (!isCredit)
        return std::nullopt;
    if (text.isEmpty() || !order.party || text != order.party->name.value_or(QString()))
        return checkout::selectCreditParty;
    return std::nullopt;
}
