#pragma once
// The estimate entry screen: a quotation written anew or a stored one edited in place, picked or read with the
// camera, then handed to checkout where the estimate is saved.
#include "models/route_args.h"
#include "pages/order_entry.h"

class CreateEstimate : public OrderEntryPage {
    Q_OBJECT
public:
    explicit CreateEstimate(EstimateBillingPageArgs args, QWidget *parent = nullptr);

    CustomButton *scanButton() const { return thirdButton(); }
    [[nodiscard]] QCoro::Task<> scanBarcode() { return scanWithCamera(); }
};
