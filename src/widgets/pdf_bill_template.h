#pragma once
// The bill of an order for thermal receipt printers, on 80 mm or 57 mm paper rolls: the shop
// header, the invoice number and time, one row per line, the totals. The page is as long as
// its content.
#include "models/order.h"
#include "models/order_type.h"
#include "models/user.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class PdfUI {
public:
    enum class Roll { mm80, mm57 };

    // Write "Invoice.pdf" in the documents folder (replacing an earlier invoice or bill) and open
    // it with the desktop's viewer. Amounts print as passed, without a currency sign. Return the
    // file's path, or an empty text when no document could be made (the reason goes to the console).
    static QString generate80mmPdf(const QDateTime &time, const QString &gstTotal,
                                   const QString &invoiceNumber, const Order &order, const QString &subtotal,
                                   const QString &grandTotal, const User &user);
    static QString generate57mmPdf(const QDateTime &time, const QString &gstTotal,
                                   const QString &invoiceNumber, const Order &order, const QString &subtotal,
                                   const QString &grandTotal, const User &user);

    // The PDF bytes of a bill; throws pdfdoc::DocumentError when it cannot be made.
    static QByteArray render(Roll roll, const QDateTime &time, const QString &gstTotal,
                             const QString &invoiceNumber, const Order &order, const QString &subtotal,
                             const QString &grandTotal, const User &user);
};

// The number a thermal bill prints: a sale's own invoice number, else the sales count; the
// purchases count for a purchase; a sale return's own number, else the number it is saved
// under (the checkout's time stamp). The counts are those to print (one more when unsaved).
QString thermalBillNumber(OrderType orderType, const Order &order, qint64 numSales, qint64 numPurchases,
                          const QString &saleReturnNumber);
