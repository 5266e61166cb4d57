#include "pages/create_purchase.h"

#include "app/navigator.h"
#include "services/detach.h"
#include "widgets/custom_button.h"
#include "widgets/custom_continue_button.h"

namespace {

EntryRules purchaseRules()
{
    EntryRules rules;
    rules.orderType = OrderType::purchase;
    rules.cardType = QStringLiteral("purchase");
    rules.stockLimit = false;
    rules.keepZeroPicked = true;
    rules.lineDiscounts = false;
    return rules;
}

} // namespace

CreatePurchase::CreatePurchase(std::optional<BillingPageArgs> args, QWidget *parent)
    : OrderEntryPage(QStringLiteral("Purchase"), purchaseRules(), parent)
{
    setObjectName(QStringLiteral("CreatePurchase"));
    if (args)
        _Order.orderItems = args->orderItems;
    _Order.tableNo = QStringLiteral("-1");

    auto *add = new CustomButton(QStringLiteral("Add Product"),
                                 [this] { detach(addManually(), "adding products"); });
    add->setObjectName(QStringLiteral("addProductButton"));
    auto *proceed = new CustomContinueButton(
        QStringLiteral("Continue"), [this] { continueToCheckout(QStringLiteral("No Products added")); });
    proceed->setObjectName(QStringLiteral("continueButton"));
    CustomButton::Options outlined;
    outlined.buttonType = ButtonType::outlined;
    auto *create = new CustomButton(
        QStringLiteral("Create Product"),
        [this] {
            // A new product; nothing here waits for the form or reloads after it.
            detach(pushOnTop(Navigator::of(this), QStringLiteral("/create-product"), CreateProductArgs{}),
                   "opening the product form");
        },
        outlined);
    create->setObjectName(QStringLiteral("createProductButton"));
    setButtons(add, proceed, create);
    mountContent();
}
