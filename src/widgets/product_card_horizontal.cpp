/*
 * Builds the two product cards of the order screens and the text helpers they share.
 * ProductCardHorizontal is the picker card: a tap toggles a pick of one, and the stepper and
 * quantity field change it. Each change goes out through a Callbacks function inside a
 * beginReport/endReport pair, so a quantity the screen syncs back during the callback waits in
 * m_pendingSync until the outermost report ends. ProductCardPurchase shows one order line,
 * computes its amount, tax and item total in compute, and leaves its quantity to the screen, which
 * answers the step buttons by calling rebuild; m_rebuilds lets a button tell whether that
 * happened. A callback may delete its card, so where the card does more work after one, a QPointer
 * check comes first.
 */
#include "widgets/product_card_horizontal.h"

#include "models/wire.h"
#include "platform/image_loader.h"
#include "services/global.h"
#include "widgets/card_menu.h"
#include "widgets/helpers.h"
#include "widgets/look.h"
#include "widgets/text_input.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace cardText {

// Values that are not finite go to numberText, because a fixed three-decimal form does not apply
// to them; finite values get three decimals from fixedDecimals.
QString threeDecimals(double v)
{
    if (!std::isfinite(v))
        return wire::numberText(v);
    return wire::fixedDecimals(v, 3);
}

// Stock above 9999 counts as unlimited: 10000 shows "Unlimited", while 9999 shows its
// three-decimal text.
QString stockText(double stock) { return stock > 9999 ? QStringLiteral("Unlimited") : threeDecimals(stock); }

// An absent text becomes the literal "null", which the cards compare against to tell whether a
// product has a GST rate.
QString gstText(const std::optional<QString> &text) { return text.value_or(QStringLiteral("null")); }

} // namespace cardText

namespace {

// Pixels left around each card for its shadow; the card layouts add it to their margins, and
// paintCard passes it to paintCardFace.
constexpr int shadowMargin = 5;

// Rounds through the two-decimal text and back, so the value equals what twoDecimals prints; if
// that text does not parse, v comes back unrounded.
double round2(double v) { return wire::parseStrictNumber(wire::twoDecimals(v)).value_or(v); }

// A text of the card as a number; none when it is no number.
std::optional<double> numberOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return wire::parseNumber(*text);
}

// The round + and - buttons: a circle outline with a plus or a minus.
class CircleIconButton : public QAbstractButton {
public:
    // Tab focus only, so a click on the button does not take the keyboard from the quantity field;
    // WA_Hover makes the button repaint as the mouse enters and leaves.
    CircleIconButton(bool plus, QWidget *parent) : QAbstractButton(parent), m_plus(plus)
    {
        setObjectName(plus ? QStringLiteral("plus") : QStringLiteral("minus"));
        setAccessibleName(plus ? QStringLiteral("Increase quantity") : QStringLiteral("Decrease quantity"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(36, 36);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A filled disc marks press, hover or focus, and a press takes a different ink than hover
        // or focus.
        if (isDown() || underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(look::ink(isDown() ? 0x24 : 0x0F));
            p.drawEllipse(rect());
        }
        const QPointF c = QRectF(rect()).center();
        p.setPen(QPen(look::ink(0xDE), 2));
        p.setBrush(Qt::NoBrush);
        // A 10 px ring around the centre. The 10 px horizontal bar makes the minus, and the plus
        // adds the vertical bar.
        p.drawEllipse(c, 10, 10);
        p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        if (m_plus)
            p.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
    }

private:
    bool m_plus;
};

// A row: its label on the left, its value on the right.
QLabel *addRow(QVBoxLayout *column, QWidget *parent, const QString &key, const QString &caption,
               const QString &value, QFont::Weight weight = QFont::Normal)
{
    // The object names "label:<key>" and "value:<key>" are what rowValue, rowLabel and compute
    // later find the labels by, so each key is used once per card.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *left = look::textLabel(caption, 14, weight, parent);
    left->setObjectName(QStringLiteral("label:") + key);
    left->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.7);"));
    // The value is set bolder than its caption: a Normal row shows a DemiBold value, while any
    // other weight is used on both sides.
    QLabel *right = look::textLabel(value, 14, weight == QFont::Normal ? QFont::DemiBold : weight, parent);
    right->setObjectName(QStringLiteral("value:") + key);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    column->addLayout(row);
    return right;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.54); border: none;"));
    return line;
}

// A one-line label that cuts its text with an ellipsis where it runs out of room; text() keeps it whole.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        // Eliding to contentsRect's width at paint time makes the cut follow resizes, while text()
        // still holds the full name.
        p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

ElidedLabel *nameLabel(QWidget *parent)
{
    auto *l = new ElidedLabel(parent);
    l->setObjectName(QStringLiteral("productName"));
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(17);
    f.setWeight(QFont::Bold);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    // The Ignored horizontal policy lets the layout squeeze the label below its text width, so a
    // long name elides instead of widening the card; 40 px is the least width it gets.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(40);
    return l;
}

void paintCard(QWidget *card, bool highlighted) { paintCardFace(card, highlighted, shadowMargin); }

qreal screenWidth(const QWidget *w)
{
    // Falls back to the primary screen before the widget sits on one, and to 1280 px when there is
    // no screen at all.
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1280;
}

} // namespace

// --- quantity field --------------------------------------------------------------------------------------

QuantityField::QuantityField(int width, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("quantity"));
    setAccessibleName(QStringLiteral("Quantity"));
    setFixedSize(width, 34);
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A "-" gets in so that its message shows; the quantity stays as it was.
    restrictToNumber(this, NumberKeys{.minus = true});
    setStyleSheet(QStringLiteral("QLineEdit { background: ") + look::css(look::grey300)
                  + QStringLiteral("; border: none; border-radius: 15px;"
                                   " padding: 0 6px; font-size: 15px; color: black; }"
                                   "QLineEdit:focus { background: ")
                  + look::css(look::focusedFill) + QStringLiteral("; }"));
    // textEdited comes only from the user's editing, not from setText, so the texts the cards set
    // when they sync or rebuild never mark the field as typed into.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typing = true; });
}

void QuantityField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A pop-up or another window taking the keyboard is no tap outside the field.
    if (m_typing && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        Q_EMIT leftWhileTyping();
}

// --- picker card -----------------------------------------------------------------------------------------

ProductCardHorizontal::ProductCardHorizontal(Product product, bool isSelecting, OrderType orderType,
                                             double pickedQuantity, Callbacks callbacks, QWidget *parent)
    : QAbstractButton(parent), m_product(std::move(product)), m_isSelecting(isSelecting),
      m_orderType(orderType), m_callbacks(std::move(callbacks)), m_itemQuantity(pickedQuantity)
{
    // pickedQuantity is the quantity the order already holds for this product; showQuantity at the
    // end decides from it whether the stepper shows.
    setObjectName(QStringLiteral("productCard"));
    setAccessibleName(m_product.name.value_or(QString()));
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets Tab and clicks reach the card, and a focused card paints highlighted.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(250);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ProductCardHorizontal::tap);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 10, shadowMargin + 8, shadowMargin + 4, shadowMargin + 10);
    row->setSpacing(12);

    m_picture = new NetworkImageView(this);
    m_picture->setObjectName(QStringLiteral("productPicture"));
    m_picture->setCornerRadius(5);
    m_picture->setSource(m_product.image.value_or(QString()));
    // Stretch 2 against the details' 3 gives the picture two fifths of the row's width.
    row->addWidget(m_picture, 2);

    auto *details = new QWidget(this);
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    QLabel *name = nameLabel(details);
    // The name may take at most the available screen width divided by 2.25; for example, 1280 px
    // allows 568 px.
    name->setMaximumWidth(int(screenWidth(this) / 2.25));
    name->setText(m_product.name.value_or(QString()));
    name->setToolTip(name->text());
    header->addWidget(name, 1);
    auto *menu = new DotsButton(cardActionsName(m_product.name.value_or(QString())),
                                QStringLiteral("Edit, copy or delete"), details);
    m_menu = menu;
    connect(menu, &QAbstractButton::clicked, this, [this] { openMenu(); });
    header->addWidget(menu, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(divider(details));

    addRow(column, details, QStringLiteral("Available"), QStringLiteral("Available"),
           cardText::stockText(m_product.quantity));
    const QString rate = cardText::gstText(m_product.GSTRate);
    // The Price and GST rows show only for a product with a rate. Their texts also go through
    // gstText, so an absent price or tax shows as "null".
    if (rate != QLatin1String("null")) {
        addRow(column, details, QStringLiteral("Price"), QStringLiteral("Price"),
               look::rupees(cardText::gstText(m_product.baseSellingPrice)));
        addRow(column, details, QStringLiteral("GST"), QStringLiteral("GST @") + rate + QStringLiteral("%"),
               look::rupees(cardText::gstText(m_product.saleIGST)));
    }
    addRow(column, details, QStringLiteral("Net Price"), QStringLiteral("Net Price"),
           look::rupees(wire::numberText(m_product.sellingPrice)));
    column->addStretch(1);

    // The stepper stays hidden until showQuantity finds a picked quantity above zero on a
    // selecting card.
    m_stepper = new QWidget(details);
    m_stepper->setObjectName(QStringLiteral("stepper"));
    auto *steps = new QHBoxLayout(m_stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(6);
    m_plus = new CircleIconButton(true, m_stepper);
    m_field = new QuantityField(80, m_stepper);
    m_minus = new CircleIconButton(false, m_stepper);
    steps->addStretch(1);
    steps->addWidget(m_plus);
    steps->addWidget(m_field);
    steps->addWidget(m_minus);
    steps->addStretch(1);
    column->addWidget(m_stepper);
    row->addWidget(details, 3);

    connect(m_plus, &QAbstractButton::clicked, this, &ProductCardHorizontal::increase);
    connect(m_minus, &QAbstractButton::clicked, this, &ProductCardHorizontal::decrease);
    connect(m_field, &QLineEdit::textEdited, this, &ProductCardHorizontal::quantityTyped);
    connect(m_field, &QLineEdit::returnPressed, this, &ProductCardHorizontal::quantitySubmitted);
    connect(m_field, &QuantityField::leftWhileTyping, this, &ProductCardHorizontal::quantityLeft);

    // Sets the field's text and the stepper's visibility from the starting quantity.
    showQuantity();
}

QSize ProductCardHorizontal::sizeHint() const { return {480, 250}; }

// Finds a value label by the object name addRow gave it; an unknown row gives an empty string.
QString ProductCardHorizontal::rowValue(const QString &rowLabel) const
{
    const auto *value = findChild<QLabel *>(QStringLiteral("value:") + rowLabel);
    return value ? value->text() : QString();
}

void ProductCardHorizontal::paintEvent(QPaintEvent *) { paintCard(this, isDown() || hasFocus()); }

void ProductCardHorizontal::showQuantity()
{
    m_field->setText(wire::numberText(m_itemQuantity));
    // At 0 the stepper hides, so the field's "0" is not seen.
    m_stepper->setVisible(m_itemQuantity > 0 && m_isSelecting);
    update();
}

// Applies the quantity the screen syncs back. While a callback from this card is running
// (m_reporting above zero), the value is parked in m_pendingSync, and only the last one parked is
// applied when the outermost report ends. That way a sync made inside the callback cannot
// overwrite the state the card is still changing. m_tapFlag follows the synced quantity so that
// the next tap toggles the right way.
void ProductCardHorizontal::setPickedQuantity(double quantity)
{
    if (m_reporting > 0) {
        m_pendingSync = quantity;
        return;
    }
    m_itemQuantity = quantity;
    m_tapFlag = quantity > 0;
    showQuantity();
}

void ProductCardHorizontal::endReport()
{
    // Nested reports only count down; the outermost one goes on to apply the parked value, which
    // setPickedQuantity now takes because m_reporting has reached zero.
    if (--m_reporting > 0)
        return;
    if (m_pendingSync) {
        const double synced = *m_pendingSync;
        // Reset before applying, so the parked value is used once.
        m_pendingSync.reset();
        setPickedQuantity(synced);
    }
}

// A tap toggles the pick between nothing and one, and a quantity above 1 is left to the stepper.
// The callback gets the quantity from before the tap, and the card changes its own quantity after
// it, inside the same report. For example, on a sale with stock 5, quantity 0 and m_tapFlag false,
// onCardTap(0) runs and the quantity becomes 1 with the flag set. A second tap calls onCardTap(1)
// and clears the quantity to 0.
void ProductCardHorizontal::tap()
{
    if (m_itemQuantity > 1)
        return;
    // The callback may delete the card, and the QPointer tells whether the card still exists
    // afterwards.
    QPointer<ProductCardHorizontal> self(this);
    beginReport();
    if (m_callbacks.onCardTap)
        m_callbacks.onCardTap(m_itemQuantity);
    if (!self)
        return;
    if (m_tapFlag) {
        m_itemQuantity = 0;
        m_tapFlag = false;
    } else if (m_orderType == OrderType::purchase && m_product.quantity >= 99000) {
        globalServices().errorSnackBar(QStringLiteral("Total quantity can't exceed 99999"));
        // Undo the pick the tap has just made.
        if (m_callbacks.onCardTap)
            m_callbacks.onCardTap(1);
        if (!self)
            return;
        m_itemQuantity = 0;
    } else {
        // A sale of a product with zero stock keeps the quantity unchanged but still sets
        // m_tapFlag, so the next tap takes the first branch and sets 0.
        if (!(m_orderType == OrderType::sale && m_product.quantity == 0))
            m_itemQuantity = 1;
        m_tapFlag = true;
    }
    showQuantity();
    endReport();
}

// Both purchase limits are checked before returning, so each limit that is reached shows its own
// message. Sales have no limit here. For example, a purchase with stock 99500 and quantity 999
// shows both messages and changes nothing.
void ProductCardHorizontal::increase()
{
    bool refused = false;
    if (m_orderType == OrderType::purchase && m_product.quantity >= 99000) {
        globalServices().errorSnackBar(QStringLiteral("Total quantity can't exceed 99999"));
        refused = true;
    }
    if (m_orderType == OrderType::purchase && m_itemQuantity >= 999) {
        globalServices().errorSnackBar(QStringLiteral("Total quantity can't exceed 999"));
        refused = true;
    }
    if (refused)
        return;
    QPointer<ProductCardHorizontal> self(this);
    // The field and stepper are updated before the callback, so a sync the screen makes inside it
    // is parked and applied by endReport.
    m_itemQuantity = wire::round4(m_itemQuantity + 1);
    showQuantity();
    beginReport();
    if (m_callbacks.onIncrease)
        m_callbacks.onIncrease(m_itemQuantity);
    if (self)
        endReport();
}

void ProductCardHorizontal::decrease()
{
    // At 1 or below the step goes to zero and the pick is undone, so m_tapFlag is toggled to keep
    // tap in step: quantity 1 with the flag set becomes 0 with it cleared. Above 1 the quantity
    // drops by one, so 3 becomes 2.
    if (m_itemQuantity <= 1)
        m_tapFlag = !m_tapFlag;
    m_itemQuantity = m_itemQuantity > 1 ? wire::round4(m_itemQuantity - 1) : 0;
    QPointer<ProductCardHorizontal> self(this);
    // Only the text is updated before the callback; showQuantity, which also sets the stepper's
    // visibility, runs after it if the card survives.
    m_field->setText(wire::numberText(m_itemQuantity));
    beginReport();
    if (m_callbacks.onDecrease)
        m_callbacks.onDecrease(m_itemQuantity);
    if (!self)
        return;
    showQuantity();
    endReport();
}

void ProductCardHorizontal::quantityTyped(const QString &text)
{
    // Marks the field as typed into. A minus shows its message but stays in the text, and nothing
    // is sent until Enter or focus loss.
    m_field->setTyping(true);
    if (text.contains(u'-'))
        globalServices().errorSnackBar(QStringLiteral("Negative quantity not allowed"));
}

// Enter commits the typed quantity. Empty text, or text that parseStrictNumber rejects, leaves
// both the quantity and the field as they are.
void ProductCardHorizontal::quantitySubmitted()
{
    const QString text = m_field->text();
    if (text.isEmpty())
        return;
    const std::optional<double> typed = wire::parseStrictNumber(text);
    if (!typed)
        return;
    QPointer<ProductCardHorizontal> self(this);
    // There is no showQuantity here: the field already shows the text, and the stepper changes
    // only if the screen syncs a quantity back.
    m_itemQuantity = *typed;
    beginReport();
    if (m_callbacks.onQuantityEntered)
        m_callbacks.onQuantityEntered(m_itemQuantity);
    if (self)
        endReport();
}

// Does the same commit as Enter when the field loses focus after typing. setTyping(false) comes
// first, so the typed state ends even when the text is empty or no number.
void ProductCardHorizontal::quantityLeft()
{
    const QString text = m_field->text();
    m_field->setTyping(false);
    if (text.isEmpty())
        return;
    const std::optional<double> typed = wire::parseStrictNumber(text);
    if (!typed)
        return;
    QPointer<ProductCardHorizontal> self(this);
    m_itemQuantity = *typed;
    beginReport();
    if (m_callbacks.onQuantityEntered)
        m_callbacks.onQuantityEntered(m_itemQuantity);
    if (self)
        endReport();
}

// Only one pop-up is open at a time: an open one is closed before the new one opens. The lambda
// holds a QPointer, so a choice made after the card is gone does nothing. The pop-up itself is
// returned.
QWidget *ProductCardHorizontal::openMenu()
{
    if (m_popup)
        m_popup->close();
    // the entries' values as chooseMenuEntry takes them: Edit 0, Copy 2, Delete 1
    auto *menu = CardMenu::popUp(m_menu,
                                 {QStringLiteral("Edit"), QStringLiteral("Copy"), QStringLiteral("Delete")},
                                 [self = QPointer<ProductCardHorizontal>(this)](int index) {
                                     if (self)
                                         self->chooseMenuEntry(std::array{0, 2, 1}[index]);
                                 });
    m_popup = menu;
    return menu;
}

void ProductCardHorizontal::chooseMenuEntry(int value)
{
    // Any value other than 0 and 2 selects onDelete, and an unset callback does nothing.
    const std::function<void()> &action = value == 0
                                              ? m_callbacks.onEdit
                                              : (value == 2 ? m_callbacks.onCopy : m_callbacks.onDelete);
    if (action)
        action();
}

// --- order-line card -------------------------------------------------------------------------------------

ProductCardPurchase::ProductCardPurchase(Product product, double quantity, QString type, QString discount,
                                         Callbacks callbacks, QWidget *parent)
    : QFrame(parent), m_product(std::move(product)), m_quantity(quantity), m_type(std::move(type)),
      m_discount(std::move(discount)), m_callbacks(std::move(callbacks))
{
    // The quantity, type and discount come from the order line, and rebuild at the end fills the
    // name, field and rows from them.
    setObjectName(QStringLiteral("lineCard"));
    setFixedHeight(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_holdTimer.setSingleShot(true);
    // A press held for the platform's press-and-hold interval fires m_onLongPress. The release
    // stops the timer, so a shorter press does nothing.
    m_holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        if (m_onLongPress)
            m_onLongPress();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 10, shadowMargin + 6, shadowMargin + 12, shadowMargin + 8);
    row->setSpacing(14);

    auto *left = new QWidget(this);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    m_picture = new NetworkImageView(left);
    m_picture->setObjectName(QStringLiteral("productPicture"));
    m_picture->setCornerRadius(5);
    m_picture->setFixedSize(160, 120);
    leftColumn->addWidget(m_picture, 0, Qt::AlignHCenter);
    auto *steps = new QHBoxLayout;
    steps->setSpacing(4);
    m_plus = new CircleIconButton(true, left);
    m_field = new QuantityField(70, left);
    m_minus = new CircleIconButton(false, left);
    steps->addWidget(m_plus);
    steps->addWidget(m_field);
    steps->addWidget(m_minus);
    leftColumn->addLayout(steps);
    leftColumn->addStretch(1);
    row->addWidget(left, 0, Qt::AlignVCenter);

    auto *right = new QWidget(this);
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_name = nameLabel(right);
    // The name is capped at a third of the available screen width; for example, 1280 px gives 426
    // px.
    m_name->setMaximumWidth(int(screenWidth(this) / 3));
    column->addWidget(m_name);
    column->addWidget(divider(right));
    addRow(column, right, QStringLiteral("Amount"), QStringLiteral("Amount"), QString());
    // The tax caption is left empty here because compute writes it with the product's rate.
    addRow(column, right, QStringLiteral("Tax"), QString(), QString());
    // compute updates only this row's value, so the caption keeps this text.
    addRow(column, right, QStringLiteral("Discount"), QStringLiteral("Discount @0%"), QString());
    column->addWidget(divider(right));
    addRow(column, right, QStringLiteral("Item Total"), QStringLiteral("Item Total"), QString(), QFont::Bold);
    column->addStretch(1);
    row->addWidget(right, 1);

    // The screen owns the quantity: onAdd asks it to add one, and it answers by rebuilding the
    // card. The shown value is read from the field, with m_quantity used when the text is no
    // number. If the card survived, was not rebuilt and its field was left alone, the field steps
    // up by one on its own so the click shows; for example, "2" becomes "3".
    connect(m_plus, &QAbstractButton::clicked, this, [this] {
        const double shown = wire::parseStrictNumber(m_field->text()).value_or(m_quantity);
        QPointer<ProductCardPurchase> self(this);
        const int rebuilds = m_rebuilds;
        if (m_callbacks.onAdd)
            m_callbacks.onAdd();
        // Until the screen rebuilds the card with the line's new quantity.
        if (self && m_rebuilds == rebuilds && m_field->text() == wire::numberText(shown))
            m_field->setText(wire::numberText(wire::round4(shown + 1)));
    });
    // Works like plus, but with onRemove and a step down; for example, "1" with no rebuild shows
    // "0".
    connect(m_minus, &QAbstractButton::clicked, this, [this] {
        const double shown = wire::parseStrictNumber(m_field->text()).value_or(m_quantity);
        QPointer<ProductCardPurchase> self(this);
        const int rebuilds = m_rebuilds;
        if (m_callbacks.onRemove)
            m_callbacks.onRemove();
        if (self && m_rebuilds == rebuilds && m_field->text() == wire::numberText(shown))
            m_field->setText(wire::numberText(wire::round4(shown - 1)));
    });
    // A typed minus shows its message and the text waits; the value is sent on Enter or when the
    // field is left.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_field->setTyping(true);
        if (text.contains(u'-'))
            globalServices().errorSnackBar(QStringLiteral("Negative quantity not allowed"));
    });
    connect(m_field, &QLineEdit::returnPressed, this, &ProductCardPurchase::submitted);
    connect(m_field, &QuantityField::leftWhileTyping, this, &ProductCardPurchase::left);

    rebuild(m_product, m_quantity, m_discount);
}

QSize ProductCardPurchase::sizeHint() const { return {520, 200}; }

void ProductCardPurchase::rebuild(Product product, double quantity, QString discount)
{
    // The count lets the step buttons tell whether a rebuild happened during their callback.
    ++m_rebuilds;
    // The picture is reloaded only when the image changed or none was set yet, so a rebuild for
    // each quantity change does not fetch it again.
    const bool newPicture = product.image != m_product.image || m_picture->source().isEmpty();
    m_product = std::move(product);
    m_quantity = quantity;
    m_discount = std::move(discount);
    if (newPicture)
        m_picture->setSource(m_product.image.value_or(QString()));
    const QString name = m_product.name.value_or(QString());
    m_name->setToolTip(name);
    m_name->setText(name);
    setAccessibleName(name);
    // Replaces any typed text with the new quantity.
    m_field->setText(wire::numberText(m_quantity));
    compute();
}

// Keeps the product and discount, so only the quantity and the figures change.
void ProductCardPurchase::setQuantity(double quantity) { rebuild(m_product, quantity, m_discount); }

// Figures the line as a taxable amount and a tax, each a unit figure times the quantity rounded by
// round2. Purchase figures are used when m_type is "purchase", and selling figures otherwise. With
// a GST rate both come from the base price and IGST texts; if either text is no number, both stay
// empty and show a dash. Without a rate the whole price is taxable and the tax is 0. The item
// total is the plain price times the quantity, and it is rounded only for display.
void ProductCardPurchase::compute()
{
    const double q = m_quantity;
    const QString rate = cardText::gstText(m_product.GSTRate);
    const bool hasGst = rate != QLatin1String("null");
    std::optional<double> taxable;
    std::optional<double> tax;
    if (m_type == QLatin1String("purchase")) {
        // A purchase price of 0 takes the no-GST path even with a rate, so price 0 with rate 18
        // gives taxable 0 and tax 0.
        if (m_product.purchasePrice != 0 && hasGst) {
            const auto base = numberOf(m_product.basePurchasePrice);
            const auto igst = numberOf(m_product.purchaseIGST);
            if (base && igst) {
                // For example, base "84.75" and quantity 3 give a taxable 254.25.
                taxable = round2(*base * q);
                tax = round2(*igst * q);
            }
        } else {
            taxable = round2(m_product.purchasePrice * q);
            tax = 0.0;
        }
        m_itemTotal = m_product.purchasePrice * q;
    } else {
        if (hasGst) {
            const auto base = numberOf(m_product.baseSellingPrice);
            const auto igst = numberOf(m_product.saleIGST);
            if (base && igst) {
                taxable = round2(*base * q);
                tax = round2(*igst * q);
            }
        } else {
            taxable = round2(m_product.sellingPrice * q);
            tax = 0.0;
        }
        m_itemTotal = m_product.sellingPrice * q;
    }
    m_taxable = taxable;
    m_tax = tax;

    // A line whose prices are not numbers cannot be figured: its amount and tax show a dash.
    const QString dash = QStringLiteral("—");
    QString amount = dash;
    if (taxable) {
        // Purchase lines show the taxable amount. Sale lines add the discount back, with
        // numberOrZero reading a non-number discount as 0; for example, taxable 100 and discount
        // "5" show twoDecimals of 105.
        amount = m_type == QLatin1String("purchase")
                     ? look::rupees(wire::numberText(*taxable))
                     : look::rupees(wire::twoDecimals(*taxable + wire::numberOrZero(m_discount)));
    }
    // The constructor made every row looked up here with addRow before rebuild first runs compute.
    findChild<QLabel *>(QStringLiteral("value:Amount"))->setText(amount);
    findChild<QLabel *>(QStringLiteral("label:Tax"))
        ->setText(QStringLiteral("Tax GST @") + (hasGst ? rate : QStringLiteral("0")) + QStringLiteral("%"));
    findChild<QLabel *>(QStringLiteral("value:Tax"))
        ->setText(tax ? look::rupees(wire::numberText(*tax)) : dash);
    findChild<QLabel *>(QStringLiteral("value:Discount"))->setText(look::rupees(m_discount));
    findChild<QLabel *>(QStringLiteral("value:Item Total"))
        ->setText(look::rupees(wire::twoDecimals(m_itemTotal)));
}

// Finds a caption by the object name addRow gave it; an unknown row gives an empty string.
QString ProductCardPurchase::rowLabel(const QString &row) const
{
    const auto *l = findChild<QLabel *>(QStringLiteral("label:") + row);
    return l ? l->text() : QString();
}

// Finds a value by the object name addRow gave it; an unknown row gives an empty string.
QString ProductCardPurchase::rowValue(const QString &row) const
{
    const auto *l = findChild<QLabel *>(QStringLiteral("value:") + row);
    return l ? l->text() : QString();
}

void ProductCardPurchase::submitted()
{
    const std::optional<double> typed = wire::parseStrictNumber(m_field->text());
    // Rejected text changes nothing and reports nothing.
    if (!typed)
        return;
    // Reported once: the field gives up the keyboard without reporting its focus loss, so the next scan
    // reaches the barcode listener.
    m_field->setTyping(false);
    m_field->clearFocus();
    // m_quantity is set, but the rows are not recomputed; they change when the screen rebuilds the
    // card.
    m_quantity = *typed;
    if (m_callbacks.onQuantityChanged)
        m_callbacks.onQuantityChanged(m_quantity);
}

// Works like submitted after a focus loss: it reports without clearing focus, and empty or
// unparsable text reports nothing.
void ProductCardPurchase::left()
{
    const QString text = m_field->text();
    m_field->setTyping(false);
    if (text.isEmpty())
        return;
    const std::optional<double> typed = wire::parseStrictNumber(text);
    if (!typed)
        return;
    m_quantity = *typed;
    if (m_callbacks.onQuantityChanged)
        m_callbacks.onQuantityChanged(m_quantity);
}

void ProductCardPurchase::paintEvent(QPaintEvent *) { paintCard(this, false); }

void ProductCardPurchase::mousePressEvent(QMouseEvent *event)
{
    // Only the left button starts the hold timer, and only when a long-press handler is set.
    if (event->button() == Qt::LeftButton && m_onLongPress)
        m_holdTimer.start();
    QFrame::mousePressEvent(event);
}

void ProductCardPurchase::mouseReleaseEvent(QMouseEvent *event)
{
    m_holdTimer.stop();
    QFrame::mouseReleaseEvent(event);
}

// A context-menu request, such as a right click, runs the long-press handler at once and stops the
// timer so that the handler does not fire a second time. Without a handler, the event goes on to
// QFrame.
void ProductCardPurchase::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_onLongPress) {
        QFrame::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_holdTimer.stop();
    m_onLongPress();
}
