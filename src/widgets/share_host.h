#pragma once
// What the share dialog reads of the checkout screen that opened it: the very order being checked
// out, the screen's totals and payment rows, its shop and the counts that number the documents.
// The screen outlives the dialog: the dialog sits above it on the route stack.
#include "app/order_type.h"
#include "models/order.h"
#include "models/user.h"

#include <QString>

class CheckoutCubit;

class ShareHost {
public:
    virtual ~ShareHost() = default;

    virtual OrderType orderType() const = 0;
    virtual Order &order() = 0;
    virtual bool isViewOnly() const = 0;
    virtual bool convertToSale() const = 0;
    // The shop read when the screen opened; the documents print its details.
    virtual User currentUser() const = 0;
    // The "DL Number" field's text.
    virtual QString dlNumber() const = 0;
    // The network time stamp, the number a sale return is saved under.
    virtual QString timeStamp() const = 0;

    // Money texts with two decimals.
    virtual QString totalPrice() const = 0;    // Grand Total
    virtual QString totalgstPrice() const = 0; // Tax GST
    virtual QString totalbasePrice() const = 0; // Sub Total
    virtual QString totalDiscount() const = 0;

    // Rebuilds the order's payment entries from the payment rows.
    virtual void includePayments() = 0;
    // The screen's state holder; its count getters number the documents.
    virtual CheckoutCubit &checkoutCubit() = 0;
};
