#include "pages/create_estimate.h"

#include "models/wire.h"

namespace {

EntryRules estimateRules()
{
    EntryRules rules;
    rules.orderType = OrderType::estimate;
    rules.cardType = QStringLiteral("estimate");
    rules.keepZeroPicked = true;
    rules.scaleDiscountOnMinus = true;
    rules.discountDialog = DiscountDialogKind::sale;
    return rules;
}

} // namespace

CreateEstimate::CreateEstimate(EstimateBillingPageArgs args, QWidget *parent)
    : OrderEntryPage(QStringLiteral("Estimates"), estimateRules(), parent)
{
    setObjectName(QStringLiteral("CreateEstimate"));
    _Order = std::move(args.estimate);
    if (args.isEdit) {
        // A stored line keeps only its price: the product's prices and GST split follow from it again.
        for (OrderItemInput &line : _Order.orderItems) {
            if (line.product)
                _onTotalChange(*line.product,
                               wire::parseNumber(wire::twoDecimals(line.price)).value_or(line.price));
        }
    }

    setCameraButtons();
    mountContent();
}
