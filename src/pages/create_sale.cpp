#include "pages/create_sale.h"

#include "app/navigator.h"
#include "blocs/billing/billing_cubit.h"
#include "models/order_type.h"
#include "models/wire.h"
#include "services/detach.h"
#include "services/global.h"
#include "services/kot_service.h"
#include "services/product_service.h"
#include "widgets/barcode_listener.h"
#include "widgets/custom_button.h"
#include "widgets/preferences.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <chrono>

using entry::productId;
using entry::productName;

namespace {

Order deepCopy(const Order &order) { return Order::fromMap(order.toMapForCopy()); }

Item kotItem(const QString &name, double quantity)
{
    Item item;
    item.name = name;
    item.quantity = quantity;
    item.createdAt = DateTime::now();
    return item;
}

EntryRules saleRules()
{
    EntryRules rules;
    rules.orderType = OrderType::sale;
    rules.cardType = QStringLiteral("sale");
    rules.discountDialog = DiscountDialogKind::sale;
    return rules;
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

CreateSale::CreateSale(BillingPageArgs args, QWidget *parent)
    : OrderEntryPage(QStringLiteral("Sales"), saleRules(), parent)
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

    auto *addManuallyButton = new CustomButton(QStringLiteral("Add manually"),
                                               [this] { detach(addManually(), "adding products"); });
    addManuallyButton->setObjectName(QStringLiteral("addManuallyButton"));
    auto *continueButton = new CustomButton(QStringLiteral("Continue"),
                                            [this] { detach(onContinue(), "continuing the sale"); });
    continueButton->setObjectName(QStringLiteral("continueButton"));
    CustomButton::Options outlined;
    outlined.buttonType = ButtonType::outlined;
    // Scans arrive through the keyboard listener; the button itself has nothing to start.
    auto *scan = new CustomButton(
        QStringLiteral("Scan barcode"), [] {}, outlined);
    scan->setObjectName(QStringLiteral("scanBarcodeButton"));
    setButtons(addManuallyButton, continueButton, scan);

    m_listener = new BarcodeKeyboardListener(
        content(), [this](const QString &code) { detach(onBarcode(code), "reading a barcode"); },
        std::chrono::seconds(4));
    mountContent(m_listener);
}

CreateSale::~CreateSale() = default;

void CreateSale::onShown()
{
    QSettings store;
    m_skip = preferences::readFlag(store, preferences::pendingOrders);
    m_barcode = preferences::readFlag(store, preferences::barcodeButton);
    if (!m_barcode && _Order.orderItems.isEmpty())
        detach(addManually(), "adding products");
}

void CreateSale::dispose() { m_billing->close(); }

QCoro::Task<> CreateSale::onBarcode(QString code)
{
    QPointer<CreateSale> self(this);
    code.remove(QRegularExpression(QStringLiteral("\\s")));
    try {
        const Outcome<Product> found = co_await products().getProductByBarcode(code);
        if (!self)
            co_return;
        // A failed lookup has been logged where it failed; the bill stays as it is.
        if (found) {
            const QString id = found->id.value_or(QString());
            if (entry::lineOf(_Order.orderItems, id) >= 0)
                globalServices().infoSnackBar(QStringLiteral("Product already present"));
            else
                _Order.orderItems.append(entry::newLine(*found, 1));
        }
    } catch (const std::exception &e) {
        qWarning() << "barcode lookup failed:" << e.what();
    }
    if (self)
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
        continueToCheckout(QStringLiteral("No products added !"));
        co_return;
    }
    if (hasLines) {
        m_saving = true;
        continueButton()->setEnabled(false);
        continueButton()->setLoading(true);
        try {
            co_await savePendingBill();
        } catch (const std::exception &e) {
            qWarning() << "saving the pending bill failed:" << e.what();
            if (self) {
                m_saving = false;
                continueButton()->setLoading(false);
                continueButton()->setEnabled(true);
            }
            co_return;
        }
        if (!self)
            co_return;
        m_saving = false;
        continueButton()->setLoading(false);
        continueButton()->setEnabled(true);
    }
    detach(pushOnTop(navigator, QStringLiteral("/billing-list"), OrderType::sale),
           "opening the pending bills");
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
