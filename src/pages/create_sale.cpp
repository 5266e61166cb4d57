#include "pages/create_sale.h"

#include "app/detach.h"
#include "app/navigator.h"
#include "app/order_type.h"
#include "blocs/billing/billing_cubit.h"
#include "models/wire.h"
#include "pages/preferences_page.h"
#include "services/global.h"
#include "services/kot_service.h"
#include "services/product_service.h"
#include "widgets/add_discount_dialog.h"
#include "widgets/barcode_listener.h"
#include "widgets/custom_button.h"
#include "widgets/product_card_horizontal.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace {

QString productId(const OrderItemInput &line)
{
    return line.product ? line.product->id.value_or(QString()) : QString();
}

QString productName(const OrderItemInput &line)
{
    return line.product ? line.product->name.value_or(QString()) : QString();
}

Order deepCopy(const Order &order)
{
    return Order::fromMap(order.toMapForCopy());
}

Item kotItem(const QString &name, double quantity)
{
    Item item;
    item.name = name;
    item.quantity = quantity;
    item.createdAt = DateTime::now();
    return item;
}

OrderItemInput newLine(const Product &product, double quantity)
{
    OrderItemInput line;
    line.price = 0;
    line.quantity = quantity;
    line.product = product;
    line.discountAmt = QStringLiteral("0");
    return line;
}

// Pushes a route on top of the screen without waiting for it to close.
QCoro::Task<> pushOnTop(QPointer<Navigator> navigator, QString route, std::any argument)
{
    if (!navigator)
        co_return;
    co_await navigator->push(std::move(route), std::move(argument));
}

} // namespace

QList<Item> kotDifference(const Order &current, const Order &previous)
{
    QList<Item> decreases;
    QList<Item> removals;
    QList<Item> growths;
    QSet<QString> currentIds;
    for (const OrderItemInput &line : current.orderItems) {
        const QString id = productId(line);
        currentIds.insert(id);
        const OrderItemInput *last = nullptr;
        for (const OrderItemInput &before : previous.orderItems) {
            if (productId(before) == id)
                last = &before;
        }
        double growth = line.quantity;
        if (last) {
            const double change = line.quantity - last->quantity;
            if (change < 0)
                decreases.append(kotItem(productName(line), change));
            growth = change > 0 ? change : 0;
        }
        const double rounded = wire::round4(growth);
        if (rounded != 0)
            growths.append(kotItem(productName(line), rounded));
    }
    for (const OrderItemInput &before : previous.orderItems) {
        if (!currentIds.contains(productId(before)))
            removals.append(kotItem(productName(before), -before.quantity));
    }
    return decreases + removals + growths;
}

CreateSale::CreateSale(BillingPageArgs args, QWidget *parent) : Page(QStringLiteral("Sales"), parent)
{
    setObjectName(QStringLiteral("CreateSale"));
    for (const OrderItemInput &line : args.orderItems)
        _Order.orderItems.append(OrderItemInput::fromMap(line.toMapCopy()));
    _Order.kotId = args.kotId.value_or(QString());
    const QString table = args.tableNo.value_or(QStringLiteral("null"));
    _Order.tableNo = table == QLatin1String("null") ? QString() : table;
    _prevOrder = deepCopy(_Order);
    m_billStored = args.kotId.has_value();

    m_billing = new BillingCubit(this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    m_stack = new QStackedWidget(content);
    m_empty = new QLabel(QStringLiteral("No products added yet"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_grid);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);

    auto *buttons = new QHBoxLayout;
    m_addManually = new CustomButton(QStringLiteral("Add manually"), [this] { detach(addManually(), "adding products"); });
    m_addManually->setObjectName(QStringLiteral("addManuallyButton"));
    m_continue = new CustomButton(QStringLiteral("Continue"), [this] { detach(onContinue(), "continuing the sale"); });
    m_continue->setObjectName(QStringLiteral("continueButton"));
    CustomButton::Options outlined;
    outlined.buttonType = ButtonType::outlined;
    // Scans arrive through the keyboard listener; the button itself has nothing to start.
    m_scan = new CustomButton(QStringLiteral("Scan barcode"), [] {}, outlined);
    m_scan->setObjectName(QStringLiteral("scanBarcodeButton"));
    buttons->addWidget(m_addManually);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_scan);
    column->addLayout(buttons);

    m_listener = new BarcodeKeyboardListener(
        content, [this](const QString &code) { detach(onBarcode(code), "reading a barcode"); },
        std::chrono::seconds(4));
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_listener);
    redraw();
}

CreateSale::~CreateSale() = default;

const ProductService &CreateSale::products() const
{
    return m_products ? *m_products : ProductService::shared();
}

void CreateSale::onShown()
{
    QSettings store;
    m_skip = preferences::readFlag(store, preferences::pendingOrders);
    m_barcode = preferences::readFlag(store, preferences::barcodeButton);
    if (!m_barcode && _Order.orderItems.isEmpty())
        detach(addManually(), "adding products");
}

void CreateSale::dispose()
{
    m_billing->close();
}

QCoro::Task<> CreateSale::addManually()
{
    QPointer<CreateSale> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    ProductListPageArgs args;
    args.isSelecting = true;
    args.orderType = OrderType::sale;
    args.orderItems = _Order.orderItems;
    const std::any result = co_await navigator->push(QStringLiteral("/search-product-list-screen"), args);
    if (!self)
        co_return;
    if (const auto *picked = std::any_cast<QList<Product>>(&result))
        mergePicked(*picked);
}

void CreateSale::mergePicked(const QList<Product> &picked)
{
    QList<OrderItemInput> candidates;
    QSet<QString> seen;
    for (Product product : picked) {
        const QString id = product.id.value_or(QString());
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const double quantity = wire::round4(product.quantityToBeSold.value_or(0));
        product.quantityToBeSold = quantity;
        if (quantity == 0)
            continue;
        candidates.append(newLine(product, quantity));
    }
    for (OrderItemInput &line : _Order.orderItems) {
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (productId(candidates[i]) != productId(line))
                continue;
            line.quantity = wire::round4(line.quantity + candidates[i].quantity);
            if (line.product)
                line.product->quantityToBeSold = wire::round4(line.product->quantityToBeSold.value_or(0)
                                                              + candidates[i].product->quantityToBeSold.value_or(0));
            candidates.removeAt(i);
            break;
        }
    }
    _Order.orderItems.append(candidates);
    redraw();
}

QCoro::Task<> CreateSale::onBarcode(QString code)
{
    QPointer<CreateSale> self(this);
    code.remove(QRegularExpression(QStringLiteral("\\s")));
    try {
        const ApiReply reply = co_await products().getProductByBarcode(code);
        if (!self)
            co_return;
        const Json *inventory = wire::field(reply.body, "inventory");
        if (!inventory)
            throw ReadError("no inventory in the reply");
        const Product product = Product::fromMap(*inventory);
        const QString id = product.id.value_or(QString());
        bool present = false;
        for (const OrderItemInput &line : _Order.orderItems)
            present = present || productId(line) == id;
        if (present)
            globalServices().infoSnackBar(QStringLiteral("Product already present"));
        else
            _Order.orderItems.append(newLine(product, 1));
    } catch (const std::exception &e) {
        qWarning() << "barcode lookup failed:" << e.what();
    }
    if (self)
        redraw();
}

void CreateSale::increase(int index)
{
    if (index < 0 || index >= _Order.orderItems.size())
        return;
    OrderItemInput &line = _Order.orderItems[index];
    const double stock = line.product ? line.product->quantity : 0;
    if (line.quantity + 1 > stock) {
        globalServices().infoSnackBar(QStringLiteral("Quantity not available"));
    } else {
        const double discount = wire::numberOrZero(line.discountAmt);
        if (line.quantity != 0)
            line.discountAmt = wire::twoDecimals(discount + discount / line.quantity);
        line.quantity = wire::round4(line.quantity + 1);
        if (line.product)
            line.product->quantityToBeSold = line.quantity;
    }
    redraw();
}

void CreateSale::decrease(int index)
{
    if (index < 0 || index >= _Order.orderItems.size())
        return;
    OrderItemInput &line = _Order.orderItems[index];
    if (line.quantity > 1) {
        line.quantity = wire::round4(line.quantity - 1);
        if (line.product)
            line.product->quantityToBeSold = line.quantity;
        redraw();
    } else {
        removeLine(index);
    }
}

void CreateSale::quantityTyped(int index, double value)
{
    if (index < 0 || index >= _Order.orderItems.size())
        return;
    OrderItemInput &line = _Order.orderItems[index];
    const double stock = line.product ? line.product->quantity : 0;
    if (value > stock) {
        globalServices().infoSnackBar(QStringLiteral("Quantity not available"));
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

void CreateSale::removeLine(int index)
{
    if (_Order.orderItems[index].product)
        _Order.orderItems[index].product->quantityToBeSold = 0;
    _Order.orderItems.removeAt(index);
    redraw();
}

QCoro::Task<> CreateSale::editDiscount(int index)
{
    QPointer<CreateSale> self(this);
    if (index < 0 || index >= _Order.orderItems.size())
        co_return;
    const QString id = productId(_Order.orderItems[index]);
    const std::optional<OrderItemInput> changed =
        co_await showaddDiscountDialouge(Navigator::of(this), _Order.orderItems[index], products());
    if (!self || !changed)
        co_return;
    // The line may have moved or gone while the dialog was open.
    for (OrderItemInput &line : _Order.orderItems) {
        if (productId(line) == id) {
            line.product = changed->product;
            line.discountAmt = changed->discountAmt;
            break;
        }
    }
    redraw();
}

QCoro::Task<> CreateSale::onContinue()
{
    if (m_saving)
        co_return;
    QPointer<CreateSale> self(this);
    QPointer<Navigator> navigator(Navigator::of(this));
    const bool hasLines = !_Order.orderItems.isEmpty();
    if (m_skip) {
        if (!hasLines) {
            globalServices().errorSnackBar(QStringLiteral("No products added !"));
            co_return;
        }
        CheckoutPageArgs args;
        args.orderType = OrderType::sale;
        args.order = _Order;
        detach(pushOnTop(navigator, QStringLiteral("/checkout"), args), "opening checkout");
        co_return;
    }
    if (hasLines) {
        m_saving = true;
        m_continue->setEnabled(false);
        m_continue->setLoading(true);
        try {
            co_await savePendingBill();
        } catch (const std::exception &e) {
            qWarning() << "saving the pending bill failed:" << e.what();
            if (self) {
                m_saving = false;
                m_continue->setLoading(false);
                m_continue->setEnabled(true);
            }
            co_return;
        }
        if (!self)
            co_return;
        m_saving = false;
        m_continue->setLoading(false);
        m_continue->setEnabled(true);
    }
    detach(pushOnTop(navigator, QStringLiteral("/billing-list"), OrderType::sale), "opening the pending bills");
}

QCoro::Task<> CreateSale::savePendingBill()
{
    QPointer<CreateSale> self(this);
    if (!m_billStored && _Order.kotId.value_or(QString()).isEmpty())
        _Order.kotId = wire::nowLocalText();
    for (OrderItemInput &line : _Order.orderItems) {
        if (line.product)
            line.product->quantityToBeSold = line.quantity;
    }
    Kot kot;
    kot.kotId = _Order.kotId;
    kot.item = kotDifference(_Order, _prevOrder);
    // The bill goes out as the order stands now, even if a line changes while the KOT is on its way; the copy read
    // back through the copy form only serves as the next base.
    const Order sent = _Order;
    const Order snapshot = deepCopy(_Order);

    // A KOT that already went out in an earlier try is not sent again; only changes made since then are.
    if (!m_kotSent) {
        if (m_billStored)
            co_await KOTService::updateKot(kot);
        else
            co_await KOTService::createKot(kot);
    } else if (!kot.item.isEmpty()) {
        co_await KOTService::updateKot(kot);
    }
    if (!self)
        co_return;
    m_kotSent = true;
    _prevOrder = snapshot;

    if (m_billStored)
        co_await m_billing->updateBillingOrder(sent);
    else
        co_await m_billing->createBillingOrder(sent);
    if (!self)
        co_return;
    // From here on the saved bill is the base: a later save updates it with only the new changes.
    m_billStored = true;
    m_kotSent = false;
}

void CreateSale::redraw()
{
    for (ProductCardPurchase *card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (qsizetype i = 0; i < _Order.orderItems.size(); ++i) {
        const OrderItemInput &line = _Order.orderItems[i];
        const QString id = productId(line);
        // Cards find their line by product id: the list may change between a card's build and its callback.
        auto indexOf = [this, id] {
            for (qsizetype j = 0; j < _Order.orderItems.size(); ++j)
                if (productId(_Order.orderItems[j]) == id)
                    return int(j);
            return -1;
        };
        ProductCardPurchase::Callbacks callbacks{
            .onAdd = [this, indexOf] { increase(indexOf()); },
            .onRemove = [this, indexOf] { decrease(indexOf()); },
            .onQuantityChanged = [this, indexOf](double value) { quantityTyped(indexOf(), value); },
        };
        auto *card = new ProductCardPurchase(line.product.value_or(Product{}), line.quantity, QStringLiteral("sale"),
                                             line.discountAmt, std::move(callbacks), m_grid);
        card->setObjectName(QStringLiteral("lineCard_") + id);
        card->setOnLongPress([this, indexOf] { detach(editDiscount(indexOf()), "editing a line discount"); });
        m_gridLayout->addWidget(card, int(i / 2), int(i % 2));
        m_cards.append(card);
    }
    m_stack->setCurrentIndex(_Order.orderItems.isEmpty() ? 0 : 1);
}
