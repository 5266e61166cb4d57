#pragma once
// What the sale, purchase, estimate and sale-return screens share: the order's lines shown as cards in a
// two-column grid over a row of three buttons, the product picker and its merge, the quantity steps of the cards,
// the line discount dialog, the camera scan and the hand-over to checkout. Each screen states how it differs
// through its EntryRules.
#include "blocs/entry/product_lookup.h"
#include "models/order.h"
#include "models/order_type.h"
#include "widgets/add_discount_dialog.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <any>
#include <optional>

class CustomButton;
class Navigator;
class ProductCardPurchase;
class ProductService;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace entry {

QString productId(const OrderItemInput &line);
QString productName(const OrderItemInput &line);
// A line made on an entry screen: no stored price, no discount yet.
OrderItemInput newLine(const Product &product, double quantity);
// The line that holds the product of this id, or -1.
int lineOf(const QList<OrderItemInput> &lines, const QString &id);

} // namespace entry

struct EntryRules {
    OrderType orderType = OrderType::sale; // what the picker is told
    QString cardType = QStringLiteral("sale");
    bool stockLimit = true;            // plus and typed values stop at the product's stock
    bool keepZeroPicked = false;       // a picked quantity that rounds to 0 still becomes a line
    bool lineDiscounts = true;         // lines carry a discount: the card shows it and plus keeps it per unit
    bool scaleDiscountOnMinus = false; // minus keeps the discount per unit too
    std::optional<DiscountDialogKind> discountDialog; // what a long press on a card opens
};

class OrderEntryPage : public Page {
    Q_OBJECT
public:
    ~OrderEntryPage() override;

    const Order &order() const { return _Order; }

    // Tests give their own product service; it must outlive the screen.
    void setProductService(const ProductService *service);

    CustomButton *addManuallyButton() const { return m_addManually; } // the button that opens the picker
    CustomButton *continueButton() const { return m_continue; }
    CustomButton *thirdButton() const { return m_third; }
    QList<ProductCardPurchase *> cards() const { return m_cards; }

    // The card callbacks, by line.
    void increase(int line);
    void decrease(int line);
    void quantityTyped(int line, double value);

    [[nodiscard]] QCoro::Task<> addManually();
    [[nodiscard]] QCoro::Task<> editDiscount(int line);

protected:
    OrderEntryPage(const QString &title, EntryRules rules, QWidget *parent);

    // The three buttons of the row, left to right; the page owns them from here on.
    void setButtons(CustomButton *picker, CustomButton *proceed, CustomButton *third);
    // "Add manually", "Continue" to checkout and the camera's "Scan barcode", as the estimate and return have them.
    void setCameraButtons();
    // Puts the lines and the button row into the body, inside `outer` when given (it must wrap content()).
    QWidget *content() const { return m_content; }
    void mountContent(QWidget *outer = nullptr);

    // Joins the picked products to the lines: one line per product, quantities rounded to four decimals.
    void mergePicked(const QList<Product> &picked);
    // A product read by the camera: one more on its line, with no test or rounding, or a new line of 1.
    void addScanned(const Product &product);
    // Camera scan, product lookup and addScanned, under the bottom-sheet loader.
    [[nodiscard]] QCoro::Task<> scanWithCamera();
    // Checkout with the order, or the message when it has no lines.
    void continueToCheckout(const QString &emptyMessage);
    void removeLine(int line);
    void redraw();
    const ProductService &products() const { return m_lookup.products(); }
    ProductLookup m_lookup;

    Order _Order;

private:
    void redrawOnce();

    EntryRules m_rules;
    QWidget *m_content = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QList<ProductCardPurchase *> m_cards;
    bool m_redrawing = false;
    bool m_redrawAgain = false;
    CustomButton *m_addManually = nullptr;
    CustomButton *m_continue = nullptr;
    CustomButton *m_third = nullptr;
};
