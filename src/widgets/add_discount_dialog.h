#pragma once
// The line discount and GST dialog of the sale, estimate and sale-return screens, and its price arithmetic.
//
// The dialog rewrites the line's own product record (never the catalogue) with a new taxable base, its GST
// amounts and selling price, and records the reduction as the line's discount.
#include "models/input/order_item_input.h"
#include "models/product.h"
#include "widgets/dialog_frame.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class CustomTextField;
class Navigator;
class ProductService;

// GST rate in percent; 0 when the product carries none ("null" or "").
double gstRate(const Product &product);
bool carriesGst(const Product &product);
// The taxable value of one unit: the base, or the selling price when the base is "null".
double currentBase(const Product &product);

// From a taxable value typed for one unit: the base keeps the typed text.
void _onSubtotalChange(Product &product, const QString &taxable, double taxableValue);
// From a total (GST included) for one unit: the base is derived in full precision.
void _onTotalChange(Product &product, double total);

// The line's discount after one unit's base moved from oldBase to newBase; the discount is a line total.
double newLineDiscount(double currentDiscount, double quantity, double oldBase, double newBase);

enum class DiscountDialogKind { sale, saleReturn };

// What "Submit" does to a line, given the two field texts ("" for a field that is not filled). No value
// when the text that would be used is no number: the line stays as it was.
struct DiscountOutcome {
    bool changed = false;
    OrderItemInput line;
};
std::optional<DiscountOutcome> applyDiscount(const OrderItemInput &line, const QString &taxableText,
                                             const QString &totalText);

class AddDiscountDialog : public DialogFrame {
    Q_OBJECT
public:
    // catalogue: the product as the backend holds it, for the hints only.
    AddDiscountDialog(OrderItemInput line, const Product &catalogue, DiscountDialogKind kind,
                      QWidget *parent = nullptr);

    CustomTextField *taxableField() const { return m_taxable; }
    CustomTextField *totalField() const { return m_total; } // null for a product without GST
    // Closes with the rewritten line (an OrderItemInput), or stays open on a text that is no number.
    void submit();

private:
    OrderItemInput m_line;
    CustomTextField *m_taxable = nullptr;
    CustomTextField *m_total = nullptr;
};

// Fetch the catalogue copy, show the dialog, and answer the rewritten line; no value when the fetch failed,
// the dialog was dismissed or nothing was filled.
[[nodiscard]] QCoro::Task<std::optional<OrderItemInput>>
showaddDiscountDialouge(Navigator *navigator, OrderItemInput line, const ProductService &service);
[[nodiscard]] QCoro::Task<std::optional<OrderItemInput>>
showAddDiscountDialog(Navigator *navigator, OrderItemInput line, const ProductService &service);
