#pragma once
// The two card views of a product: ProductCardHorizontal in the product picker and catalogue list, and
// ProductCardPurchase for one line of a sale, estimate, sale return or purchase. Neither holds order data: each
// reports quantity changes through its callbacks and the screen applies its own rules.
#include "models/order_type.h"
#include "models/product.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class NetworkImageView;
class QLabel;

namespace cardText {
// Three decimals, halves away from zero on the exact stored value (12 gives 12.000).
QString threeDecimals(double v);
// The stock as the picker shows it: "Unlimited" above 9999, else three decimals.
QString stockText(double stock);
// A GST or base text as stored, "null" when it has none.
QString gstText(const std::optional<QString> &text);
} // namespace cardText

// The quantity field of both cards: grey, rounded, no outline. Reports a focus loss after the user typed.
class QuantityField : public QLineEdit {
    Q_OBJECT
public:
    explicit QuantityField(int width, QWidget *parent = nullptr);
    bool typing() const { return m_typing; }
    void setTyping(bool typing) { m_typing = typing; }

Q_SIGNALS:
    void leftWhileTyping();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_typing = false;
};

class ProductCardHorizontal : public QAbstractButton {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onEdit;
        std::function<void()> onCopy;
        std::function<void()> onDelete;
        std::function<void(double)> onIncrease;        // after a + step, with the card's new quantity
        std::function<void(double)> onDecrease;        // after a - step, with the card's new quantity
        std::function<void(double)> onCardTap;         // with the quantity before the tap
        std::function<void(double)> onQuantityEntered; // with a typed quantity, unrounded
    };

    ProductCardHorizontal(Product product, bool isSelecting, OrderType orderType, double pickedQuantity,
                          Callbacks callbacks, QWidget *parent = nullptr);

    const Product &product() const { return m_product; }
    bool isSelecting() const { return m_isSelecting; }
    OrderType orderType() const { return m_orderType; }
    double itemQuantity() const { return m_itemQuantity; }
    bool tapFlag() const { return m_tapFlag; }

    // The quantity the picker holds for this product. The card shows it, so its own counter never drifts from
    // what the picker took (a refused step falls back to it). Given while the card reports a change, it is
    // applied once that change is done.
    void setPickedQuantity(double quantity);

    QuantityField *quantityField() const { return m_field; }
    QAbstractButton *plusButton() const { return m_plus; }
    QAbstractButton *minusButton() const { return m_minus; }
    QAbstractButton *menuButton() const { return m_menu; }
    NetworkImageView *picture() const { return m_picture; }
    QWidget *stepper() const { return m_stepper; }
    // The shown text of a row by its label ("Available", "Price", "Net Price", or the GST label).
    QString rowValue(const QString &label) const;

    // The menu entries, as the menu's choices call them.
    void chooseMenuEntry(int value); // 0 Edit, 2 Copy, 1 Delete
    QWidget *openMenu();             // shows the menu; returns it

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tap();
    void increase();
    void decrease();
    void quantityTyped(const QString &text);
    void quantitySubmitted();
    void quantityLeft();
    void showQuantity();
    void beginReport() { ++m_reporting; }
    void endReport();

    Product m_product;
    bool m_isSelecting;
    OrderType m_orderType;
    Callbacks m_callbacks;
    double m_itemQuantity;
    bool m_tapFlag = false;
    int m_reporting = 0;
    std::optional<double> m_pendingSync;

    NetworkImageView *m_picture = nullptr;
    QWidget *m_stepper = nullptr;
    QuantityField *m_field = nullptr;
    QAbstractButton *m_plus = nullptr;
    QAbstractButton *m_minus = nullptr;
    QAbstractButton *m_menu = nullptr;
    QPointer<QWidget> m_popup;
};

class ProductCardPurchase : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onAdd;
        std::function<void()> onRemove;
        std::function<void(double)> onQuantityChanged; // with a typed quantity
    };

    // type: "sale", "estimate" or "purchase"; discount: the line's discount amount as text.
    ProductCardPurchase(Product product, double quantity, QString type, QString discount, Callbacks callbacks,
                        QWidget *parent = nullptr);

    // The screen's rebuild with the line as it now stands: the quantity field and the figures follow it.
    void rebuild(Product product, double quantity, QString discount);
    void setQuantity(double quantity);

    // A press held for the platform's press-and-hold time, or a right click, on the card.
    void setOnLongPress(std::function<void()> onLongPress) { m_onLongPress = std::move(onLongPress); }

    double quantity() const { return m_quantity; }
    // The figures of the last rebuild; none when the line's prices are not numbers.
    std::optional<double> taxableAmount() const { return m_taxable; }
    std::optional<double> taxAmount() const { return m_tax; }
    double itemTotal() const { return m_itemTotal; }

    QuantityField *quantityField() const { return m_field; }
    QAbstractButton *plusButton() const { return m_plus; }
    QAbstractButton *minusButton() const { return m_minus; }
    // The shown texts: "Amount", "Tax" (the label holds the rate), "Discount", "Item Total".
    QString rowLabel(const QString &row) const;
    QString rowValue(const QString &row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void compute();
    void submitted();
    void left();

    Product m_product;
    double m_quantity;
    QString m_type;
    QString m_discount;
    Callbacks m_callbacks;
    std::function<void()> m_onLongPress;
    QTimer m_holdTimer;
    int m_rebuilds = 0;

    std::optional<double> m_taxable;
    std::optional<double> m_tax;
    double m_itemTotal = 0;

    NetworkImageView *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QuantityField *m_field = nullptr;
    QAbstractButton *m_plus = nullptr;
    QAbstractButton *m_minus = nullptr;
};
