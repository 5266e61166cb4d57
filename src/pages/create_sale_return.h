#pragma once
// The sale-return entry screen: goods a customer brings back, picked or read with the camera, with the sale's
// quantity limits and line discounts, then handed to checkout where the return is saved.
#include "pages/order_entry.h"

class CreateSaleReturn : public OrderEntryPage {
    Q_OBJECT
public:
    explicit CreateSaleReturn(QWidget *parent = nullptr);

    CustomButton *scanButton() const { return thirdButton(); }
    [[nodiscard]] QCoro::Task<> scanBarcode() { return scanWithCamera(); }
};
