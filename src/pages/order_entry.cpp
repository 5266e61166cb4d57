/*
 * Builds an order-entry page: the lines of the shared _Order.orderItems shown as a two-column grid
 * of product cards, with buttons to pick products from the product list, scan a barcode, or go on
 * to checkout. Every change to the lines goes through mergePicked, addScanned, increase, decrease,
 * quantityTyped, removeLine or editDiscount and ends in redraw, which updates the cards in place,
 * keyed by product id. EntryRules decide the stock limit, discount scaling, card type and discount
 * dialog. Callers give the page its buttons with setButtons or setCameraButtons, then call
 * mountContent; scanning looks products up through the service passed to setProductService.
 */
#include "pages/order_entry.h"

#include "app/navigator.h"
#include "models/route_args.h"
#include "models/wire.h"
#include "platform/camera_scanner.h"
#include "services/detach.h"
#include "services/global.h"
#include "widgets/custom_button.h"
#include "widgets/product_card_horizontal.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace entry {

QString productId(const OrderItemInput &line)
{
    // A line without a product has an empty id, so lineOf matches the first of any such lines.
    return line.product ? line.product->id.value_or(QString()) : QString();
}

QString productName(const OrderItemInput &line)
{
    return line.product ? line.product->name.value_or(QString()) : QString();
}

OrderItemInput newLine(const Product &product, double quantity)
{
    // A new line starts with price 0 and discount "0", and carries the product together with the
    // given quantity.
    OrderItemInput line;
    line.price = 0;
    line.quantity = quantity;
    line.product = product;
    line.discountAmt = QStringLiteral("0");
    return line;
}

int lineOf(const QList<OrderItemInput> &lines, const QString &id)
{
    // Linear search returning the first line whose product id equals id, or -1 when there is none.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (productId(lines[i]) == id)
            return int(i);
    return -1;
}

} // namespace entry

using entry::productId;

OrderEntryPage::OrderEntryPage(const QString &title, EntryRules rules, QWidget *parent)
    : Page(title, parent), m_rules(std::move(rules))
{
    centreTitle();
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    // Page 0 of the stack is the "No products added yet" label and page 1 the scrolling grid;
    // redrawOnce switches between them.
    m_stack = new QStackedWidget(m_content);
    m_empty = new QLabel(QStringLiteral("No products added yet"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setAlignment(Qt::AlignTop);
    // Two equal columns, so a lone card takes one of them.
    m_gridLayout->setColumnStretch(0, 1);
    m_gridLayout->setColumnStretch(1, 1);
    scroll->setWidget(m_grid);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);
    m_buttons = new QHBoxLayout;
    column->addLayout(m_buttons);
}

OrderEntryPage::~OrderEntryPage() = default;

void OrderEntryPage::setButtons(CustomButton *picker, CustomButton *proceed, CustomButton *third)
{
    m_addManually = picker;
    m_continue = proceed;
    m_third = third;
    // The buttons are laid out in the order given: picker, continue, third.
    for (CustomButton *button : {picker, proceed, third})
        m_buttons->addWidget(button);
}

void OrderEntryPage::setCameraButtons()
{
    auto *add = new CustomButton(QStringLiteral("Add manually"),
                                 [this] { detach(addManually(), "adding products"); });
    add->setObjectName(QStringLiteral("addManuallyButton"));
    auto *proceed = new CustomButton(QStringLiteral("Continue"),
                                     [this] { continueToCheckout(QStringLiteral("No Products added")); });
    proceed->setObjectName(QStringLiteral("continueButton"));
    CustomButton::Options outlined;
    outlined.buttonType = ButtonType::outlined;
    auto *scan = new CustomButton(
        QStringLiteral("Scan barcode"), [this] { detach(scanWithCamera(), "scanning a barcode"); }, outlined);
    scan->setObjectName(QStringLiteral("scanBarcodeButton"));
    setButtons(add, proceed, scan);
}

// outer, when given, is meant to wrap m_content; when it is null, m_content goes straight into the
// body. The body must have no layout yet, and the first redraw builds the cards of any existing
// lines.
void OrderEntryPage::mountContent(QWidget *outer)
{
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(outer ? outer : m_content);
    redraw();
}

void OrderEntryPage::setProductService(const ProductService *service) { m_lookup.setProductService(service); }

QCoro::Task<> OrderEntryPage::addManually()
{
    // The guard detects a page destroyed while the product list was open.
    QPointer<OrderEntryPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    ProductListPageArgs args;
    args.isSelecting = true;
    args.orderType = m_rules.orderType;
    // The product list receives the current lines of the order.
    args.orderItems = _Order.orderItems;
    const std::any result = co_await navigator->push(QStringLiteral("/search-product-list-screen"), args);
    if (!self)
        co_return;
    // Only a list of products changes the order; any other result, such as none, leaves it as it
    // is.
    if (const auto *picked = std::any_cast<QList<Product>>(&result))
        mergePicked(*picked);
}

void OrderEntryPage::mergePicked(const QList<Product> &picked)
{
    QList<OrderItemInput> candidates;
    QSet<QString> seen;
    // Picked products are reduced to one per id, with the first kept; quantities are rounded to
    // four places, and a product with quantity 0 is dropped unless keepZeroPicked is set.
    for (Product product : picked) {
        const QString id = product.id.value_or(QString());
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const double quantity = wire::round4(product.quantityToBeSold.value_or(0));
        product.quantityToBeSold = quantity;
        if (quantity == 0 && !m_rules.keepZeroPicked)
            continue;
        candidates.append(entry::newLine(product, quantity));
    }
    // A candidate that matches an existing line is added to that line and removed from the
    // candidates; the rest are appended. With Tea at 2 in the order and Tea 3 and Milk 1 picked,
    // Tea becomes 5 and Milk is appended at 1.
    for (OrderItemInput &line : _Order.orderItems) {
        const int match = entry::lineOf(candidates, productId(line));
        if (match < 0)
            continue;
        line.quantity = wire::round4(line.quantity + candidates[match].quantity);
        if (line.product)
            line.product->quantityToBeSold = wire::round4(
                line.product->quantityToBeSold.value_or(0)
                + candidates[match].product->quantityToBeSold.value_or(0));
        candidates.removeAt(match);
    }
    _Order.orderItems.append(candidates);
    redraw();
}

void OrderEntryPage::addScanned(const Product &product)
{
    // A scan adds 1 to the product's line, or appends a new line with 1; no stock limit is checked
    // here.
    const int index = entry::lineOf(_Order.orderItems, product.id.value_or(QString()));
    if (index >= 0)
        _Order.orderItems[index].quantity += 1;
    else
        _Order.orderItems.append(entry::newLine(product, 1));
    redraw();
}

QCoro::Task<> OrderEntryPage::scanWithCamera()
{
    QPointer<OrderEntryPage> self(this);
    QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator)
        co_return;
    // The loader sheet is captured as the navigator's top page right after it opens, so that only
    // that sheet is closed at the end.
    globalServices().showBottomSheetLoader();
    const QPointer<QWidget> loader(navigator->top());
    std::optional<QString> code;
    try {
        const platform::ScanOptions options;
        code = co_await platform::CameraScanner::instance().scan(navigator, options);
    } catch (const std::exception &e) { // the camera's own failure (none to scan with), not a request's
        qWarning() << "camera scan failed:" << e.what();
    }
    // A cancelled scan looks nothing up.
    if (code && self) {
        // The lookup goes through m_lookup, which uses the service set by setProductService.
        const std::optional<Product> product = co_await m_lookup.productByBarcode(*code);
        if (self && product)
            addScanned(*product);
    }
    // Only the loader itself is closed, whatever else the user opened meanwhile.
    Navigator::popIfTop(loader);
}

void OrderEntryPage::continueToCheckout(const QString &emptyMessage)
{
    // With no lines, the caller's message is shown and checkout does not open.
    if (_Order.orderItems.isEmpty()) {
        globalServices().errorSnackBar(emptyMessage);
        return;
    }
    CheckoutPageArgs args;
    args.orderType = m_rules.orderType;
    // Checkout is opened with the order as it stands at this moment.
    args.order = _Order;
    detach(pushOnTop(Navigator::of(this), QStringLiteral("/checkout"), args), "opening checkout");
}

void OrderEntryPage::increase(int index)
{
    if (index < 0 || index >= _Order.orderItems.size())
        return;
    OrderItemInput &line = _Order.orderItems[index];
    // Stock is the product's quantity, or 0 when the line has no product, so under a stock limit a
    // line without a product cannot grow.
    const double stock = line.product ? line.product->quantity : 0;
    if (m_rules.stockLimit && !wire::atMost(line.quantity + 1, stock)) {
        globalServices().infoSnackBar(QStringLiteral("Quantity not available"));
    } else {
        const double discount = wire::numberOrZero(line.discountAmt);
        // The discount grows by its per-unit share: 10 on a quantity of 2 becomes 10 + 10 / 2 = 15
        // at 3. The quantity-0 case skips the division.
        if (m_rules.lineDiscounts && line.quantity != 0)
            line.discountAmt = wire::twoDecimals(discount + discount / line.quantity);
        line.quantity = wire::round4(line.quantity + 1);
        if (line.product)
            line.product->quantityToBeSold = line.quantity;
    }
    redraw();
}

void OrderEntryPage::decrease(int index)
{
    if (index < 0 || index >= _Order.orderItems.size())
        return;
    OrderItemInput &line = _Order.orderItems[index];
    // At a quantity of 1 or less, minus removes the line instead of going to 0.
    if (line.quantity <= 1) {
        removeLine(index);
        return;
    }
    if (m_rules.scaleDiscountOnMinus) {
        const double discount = wire::numberOrZero(line.discountAmt);
        // The per-unit share is taken off: 15 on a quantity of 3 becomes 15 − 15 / 3 = 10 at 2.
        line.discountAmt = wire::twoDecimals(discount - discount / line.quantity);
    }
    line.quantity = wire::round4(line.quantity - 1);
    if (line.product)
        line.product->quantityToBeSold = line.quantity;
    redraw();
}

void OrderEntryPage::quantityTyped(int index, double value)
{
    if (index < 0 || index >= _Order.orderItems.size())
        return;
    OrderItemInput &line = _Order.orderItems[index];
    const double stock = line.product ? line.product->quantity : 0;
    // The checks run in this order: stock limit, then negative values (only when there is no stock
    // limit), then positive values. A value that passes the first two but is not above 0 removes
    // the line. A rejected value redraws, so the card is rebuilt with the line's unchanged
    // quantity.
    if (m_rules.stockLimit && !wire::atMost(value, stock)) {
        globalServices().infoSnackBar(QStringLiteral("Quantity not available"));
        redraw();
    } else if (!m_rules.stockLimit && value < 0) {
        globalServices().infoSnackBar(QStringLiteral("Quantity cannot be negative"));
        redraw();
    } else if (value > 0) {
        line.quantity = value;
        if (line.product)
            line.product->quantityToBeSold = value;
        redraw();
    } else {
        removeLine(index);
    }
}

void OrderEntryPage::removeLine(int index)
{
    // There is no bounds check here; every caller checks the index first.
    if (_Order.orderItems[index].product)
        _Order.orderItems[index].product->quantityToBeSold = 0;
    _Order.orderItems.removeAt(index);
    redraw();
}

QCoro::Task<> OrderEntryPage::editDiscount(int index)
{
    QPointer<OrderEntryPage> self(this);
    // A card's callback passes -1 when its line has gone, which stops here.
    if (!m_rules.discountDialog || index < 0 || index >= _Order.orderItems.size())
        co_return;
    const QString id = productId(_Order.orderItems[index]);
    // The dialog works on a copy, so the order is only changed after it closes.
    const OrderItemInput line = _Order.orderItems[index];
    std::optional<OrderItemInput> changed;
    if (*m_rules.discountDialog == DiscountDialogKind::saleReturn)
        changed = co_await showAddDiscountDialog(Navigator::of(this), line, products());
    else
        changed = co_await showaddDiscountDialouge(Navigator::of(this), line, products());
    if (!self || !changed)
        co_return;
    // The line may have moved or gone while the dialog was open.
    const int now = entry::lineOf(_Order.orderItems, id);
    if (now >= 0) {
        // Only the product and the discount come from the dialog; the quantity stays as it is now.
        _Order.orderItems[now].product = changed->product;
        _Order.orderItems[now].discountAmt = changed->discountAmt;
    }
    redraw();
}

void OrderEntryPage::redraw()
{
    // Hiding or removing a card can make its quantity field report once more, which lands here again: the
    // running pass picks that up instead of building a second set of cards.
    if (m_redrawing) {
        m_redrawAgain = true;
        return;
    }
    m_redrawing = true;
    // Passes repeat until no re-entrant call has asked for another, so the cards end up matching
    // the last state of the lines.
    do {
        m_redrawAgain = false;
        redrawOnce();
    } while (m_redrawAgain);
    m_redrawing = false;
}

void OrderEntryPage::redrawOnce()
{
    // Cards are kept per product and updated in place, so a focused card is never hidden by its own change.
    QList<ProductCardPurchase *> kept;
    QList<ProductCardPurchase *> gone;
    // Every card leaves the grid; the first card of each product that still has a line is kept,
    // and the others are marked for deletion.
    for (ProductCardPurchase *card : std::as_const(m_cards)) {
        m_gridLayout->removeWidget(card);
        const QString id = card->property("lineId").toString();
        if (entry::lineOf(_Order.orderItems, id) >= 0
            && !std::any_of(kept.cbegin(), kept.cend(),
                            [&](auto *k) { return k->property("lineId").toString() == id; }))
            kept.append(card);
        else
            gone.append(card);
    }
    m_cards.clear();
    for (qsizetype i = 0; i < _Order.orderItems.size(); ++i) {
        const OrderItemInput &line = _Order.orderItems[i];
        const QString id = productId(line);
        const QString discount = m_rules.lineDiscounts ? line.discountAmt : QString();
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [&](auto *k) { return k->property("lineId").toString() == id; });
        ProductCardPurchase *card = nullptr;
        if (found != kept.end()) {
            card = *found;
            kept.erase(found);
            // An existing card is rebuilt with the line's current values instead of being
            // replaced.
            card->rebuild(line.product.value_or(Product{}), line.quantity, discount);
        } else {
            // Cards find their line by product id: the list may change between a card's build and its callback.
            auto indexOf = [this, id] { return entry::lineOf(_Order.orderItems, id); };
            // An index of -1 from a card whose line has gone is ignored by increase, decrease and
            // quantityTyped.
            ProductCardPurchase::Callbacks callbacks{
                .onAdd = [this, indexOf] { increase(indexOf()); },
                .onRemove = [this, indexOf] { decrease(indexOf()); },
                .onQuantityChanged = [this, indexOf](double value) { quantityTyped(indexOf(), value); },
            };
            card = new ProductCardPurchase(line.product.value_or(Product{}), line.quantity, m_rules.cardType,
                                           discount, std::move(callbacks), m_grid);
            card->setObjectName(QStringLiteral("lineCard_") + id);
            // The "lineId" property is the key that the next pass uses to match this card to its
            // line.
            card->setProperty("lineId", id);
            if (m_rules.discountDialog)
                card->setOnLongPress(
                    [this, indexOf] { detach(editDiscount(indexOf()), "editing a line discount"); });
        }
        m_gridLayout->addWidget(card, int(i / 2), int(i % 2));
        card->show();
        m_cards.append(card);
    }
    gone.append(kept); // a second line of the same product keeps no card of its own
    for (ProductCardPurchase *card : std::as_const(gone)) {
        // deleteLater instead of delete, because this pass may run inside a callback of the very
        // card being removed.
        card->hide();
        card->deleteLater();
    }
    // The label page shows when there are no lines, and the grid page otherwise.
    m_stack->setCurrentIndex(_Order.orderItems.isEmpty() ? 0 : 1);
}
