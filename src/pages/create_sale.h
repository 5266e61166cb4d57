#pragma once
// The sale entry screen: lines picked or scanned, quantities stepped on the line cards, then either checkout or a
// pending bill saved together with a kitchen order ticket of the changes since the last save.
#include "models/kot.h"
#include "models/order.h"
#include "models/route_args.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <memory>

class BarcodeKeyboardListener;
class BillingCubit;
class CustomButton;
class ProductCardPurchase;
class ProductService;
class QGridLayout;
class QLabel;
class QStackedWidget;

// The KOT lines that take `previous` to `current`: decreases, then removals, then growths, each stamped now.
QList<Item> kotDifference(const Order &current, const Order &previous);

class CreateSale : public Page {
    Q_OBJECT
public:
    explicit CreateSale(BillingPageArgs args, QWidget *parent = nullptr);
    ~CreateSale() override;

    const Order &order() const { return _Order; }
    const Order &prevOrder() const { return _prevOrder; }
    bool skipPendingOrders() const { return m_skip; }
    bool saving() const { return m_saving; }

    // Tests give their own product service; it must outlive the screen.
    void setProductService(const ProductService *service) { m_products = service; }

    CustomButton *addManuallyButton() const { return m_addManually; }
    CustomButton *continueButton() const { return m_continue; }
    BarcodeKeyboardListener *barcodeListener() const { return m_listener; }
    QList<ProductCardPurchase *> cards() const { return m_cards; }

    // The card callbacks, by line.
    void increase(int line);
    void decrease(int line);
    void quantityTyped(int line, double value);

    QCoro::Task<> addManually();
    QCoro::Task<> onBarcode(QString code);
    QCoro::Task<> onContinue();
    QCoro::Task<> editDiscount(int line);

protected:
    void onShown() override;
    void dispose() override;

private:
    QCoro::Task<> savePendingBill();
    void mergePicked(const QList<Product> &picked);
    void removeLine(int line);
    void redraw();
    const ProductService &products() const;

    Order _Order;
    Order _prevOrder;
    bool m_skip = false;
    bool m_barcode = true;
    // Whether the bill exists on the backend (opened from one, or created by a save here).
    bool m_billStored = false;
    // A KOT of this save already reached the backend, but the bill write after it failed.
    bool m_kotSent = false;
    bool m_saving = false;

    const ProductService *m_products = nullptr;
    BillingCubit *m_billing = nullptr;
    BarcodeKeyboardListener *m_listener = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<ProductCardPurchase *> m_cards;
    CustomButton *m_addManually = nullptr;
    CustomButton *m_continue = nullptr;
    CustomButton *m_scan = nullptr;
};
