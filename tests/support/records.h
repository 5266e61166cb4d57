#pragma once
// Records for tests, built from an empty one with only the fields a case cares about:
//
//   Product tea = ProductRecord("Tea").id("p1").price(118).stock(10).saleGst("18", "100.00", "18.00", "9.00");
//   Product rice = ProductRecord("Rice").price(50).untaxedSale();   // GST fields "null", as the backend sends them
//   OrderItemInput l = lineOf(tea, 2, "5");                        // two of them, 5 off the line
//   OrderItemInput p = pickedLine(tea, 2);                         // ... also picked on the product, as a screen does
#include "models/input/order_item_input.h"
#include "models/product.h"
#include "models/wire.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>

class ProductRecord {
public:
    ProductRecord() = default;
    explicit ProductRecord(const QString &name) { m_p.name = name; }

    ProductRecord &id(const QString &id)
    {
        m_p.id = id;
        return *this;
    }
    ProductRecord &price(double selling)
    {
        m_p.sellingPrice = selling;
        return *this;
    }
    ProductRecord &purchase(double price)
    {
        m_p.purchasePrice = price;
        return *this;
    }
    ProductRecord &stock(double quantity)
    {
        m_p.quantity = quantity;
        return *this;
    }
    ProductRecord &gstRate(const QString &rate)
    {
        m_p.GSTRate = rate;
        return *this;
    }
    ProductRecord &created(const QDateTime &at)
    {
        m_p.createdAt = DateTime(at);
        return *this;
    }

    // The sale side's rate, base and amounts; CGST and SGST are each half of IGST.
    ProductRecord &saleGst(const QString &rate, const QString &base, const QString &igst, const QString &half)
    {
        m_p.GSTRate = rate;
        m_p.baseSellingPrice = base;
        m_p.saleIGST = igst;
        m_p.saleCGST = m_p.saleSGST = half;
        return *this;
    }
    // The sale side without GST: its rate, amounts and base "null".
    ProductRecord &untaxedSale()
    {
        setNull({&m_p.GSTRate, &m_p.saleSGST, &m_p.saleCGST, &m_p.saleIGST, &m_p.baseSellingPrice});
        return *this;
    }
    // Both sides without GST.
    ProductRecord &untaxed()
    {
        untaxedSale();
        setNull({&m_p.purchaseSGST, &m_p.purchaseCGST, &m_p.purchaseIGST, &m_p.basePurchasePrice});
        return *this;
    }

    operator Product() const { return m_p; }
    Product product() const { return m_p; }

private:
    static void setNull(std::initializer_list<std::optional<QString> *> fields)
    {
        for (auto *field : fields)
            *field = QStringLiteral("null");
    }

    Product m_p;
};

// `quantity` of the product on a new line, with the line's discount and stored unit price.
inline OrderItemInput lineOf(Product product, double quantity, const QString &discount = QStringLiteral("0"),
                             double price = 0)
{
    OrderItemInput l;
    l.product = std::move(product);
    l.quantity = quantity;
    l.discountAmt = discount;
    l.price = price;
    return l;
}

// A line as the entry screens build it: the product also carries the quantity picked.
inline OrderItemInput pickedLine(Product product, double quantity,
                                 const QString &discount = QStringLiteral("0"), double price = 0)
{
    product.quantityToBeSold = quantity;
    return lineOf(std::move(product), quantity, discount, price);
}
