#pragma once
// The purchase entry screen: goods bought from a supplier, picked from the catalogue with no stock limit, then
// handed to checkout. No discounts, barcodes or pending bills here.
#include "models/route_args.h"
#include "pages/order_entry.h"

class CreatePurchase : public OrderEntryPage {
    Q_OBJECT
public:
    explicit CreatePurchase(std::optional<BillingPageArgs> args = std::nullopt, QWidget *parent = nullptr);

    CustomButton *createProductButton() const { return thirdButton(); }
};
