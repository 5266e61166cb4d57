#include "widgets/pdf_bill_template.h"

#include "widgets/pdf_drawing.h"

#include <QDebug>

using namespace pdfdoc;

namespace {

constexpr qreal margin = 5 * mm;
const QColor grey(0x80, 0x80, 0x80);

struct Sizes {
    qreal paper, extraRight;
    qreal name, gstin, address, phone;
    qreal heading1, heading2, gapAfterHeading;
    qreal items, qtyGap;
    qreal totals, grand, endGap, thanks;
    bool thanksBold;
};

constexpr Sizes roll80{roll80Width, 15, 16, 9, 10, 10, 10, 10, 0, 10, 0, 11, 12, 30, 12, false};
constexpr Sizes roll57{roll57Width, 0, 13, 9, 9, 9, 6, 7, 10, 9, 2, 9, 10, 10, 9, true};

bool hasText(const std::optional<QString> &v) { return v && !v->isEmpty() && *v != u"null"; }

// The shop address cut at every comma, with the brackets and field names taken out; the first
// four parts (fewer when the address has fewer).
QStringList addressLines(const User &user)
{
    const std::optional<QString> text = addressText(user.address);
    if (!text)
        return {};
    static const QStringList noise = {QStringLiteral("{"),         QStringLiteral("}"),
                                      QStringLiteral("["),         QStringLiteral("]"),
                                      QStringLiteral("locality:"), QStringLiteral("city:"),
                                      QStringLiteral("state:"),    QStringLiteral("country:")};
    QStringList lines;
    for (QString part : text->split(u',').mid(0, 4)) {
        for (const QString &n : noise)
            part.remove(n);
        lines << part;
    }
    return lines;
}

class Bill {
public:
    Bill(Document &doc, const Sizes &s) : doc(doc), s(s), left(margin), right(s.paper - margin - s.extraRight)
    {
    }

    qreal layout(const QDateTime &time, const QString &gstTotal, const QString &invoiceNumber,
                 const Order &order, const QString &subtotal, const QString &grandTotal, const User &user)
    {
        bool taxed = false;
        for (const OrderItemInput &line : order.orderItems)
            taxed = taxed || (line.product && line.product->GSTRate && *line.product->GSTRate != u"null");

        y = margin;
        if (user.businessName)
            centred(doc.text(*user.businessName, font(s.name, true), width(), Qt::AlignHCenter));
        if (taxed && hasText(user.GstIN))
            centred(doc.text((QStringLiteral("GSTIN ") + *user.GstIN).toUpper(), font(s.gstin), width(),
                             Qt::AlignHCenter));
        for (const QString &line : addressLines(user))
            centred(doc.text(line, font(s.address), width(), Qt::AlignHCenter));
        if (user.phoneNumber)
            centred(doc.text(QString::number(*user.phoneNumber), font(s.phone), width(), Qt::AlignHCenter));
        y += 20;
        heading(invoiceNumber, time);
        y += s.gapAfterHeading;
        items(order);
        divider(Qt::black);
        total(QStringLiteral("Subtotal"), subtotal, s.totals, false);
        if (taxed)
            total(QStringLiteral("GST"), gstTotal, s.totals, false);
        divider(grey);
        total(QStringLiteral("Grand Total"), grandTotal, s.grand, true);
        y += s.endGap;
        divider(Qt::black);
        y += s.endGap;
        centred(doc.text(QStringLiteral("Thank You and see you again."), font(s.thanks, s.thanksBold),
                         width(), Qt::AlignHCenter));
        return y + margin;
    }

private:
    qreal width() const { return right - left; }

    void centred(const TextBlock &b)
    {
        doc.draw(b, left + (width() - b.width()) / 2, y);
        y += b.height();
    }

    void divider(const QColor &color)
    {
        doc.rule(left, right, y + 2.5, 1, color);
        y += 5;
    }

    // Draws a row of cells of the given widths (each with its padding on both sides),
    // top-aligned and centred as a whole.
    void tableRow(const QList<TextBlock> &cells, const QList<qreal> &widths)
    {
        qreal total = 0, height = 0;
        for (int i = 0; i < cells.size(); ++i) {
            total += widths[i] + 2 * padding;
            height = std::max(height, cells[i].height());
        }
        qreal x = left + (width() - total) / 2;
        for (int i = 0; i < cells.size(); ++i) {
            doc.draw(cells[i], x + padding, y);
            x += widths[i] + 2 * padding;
        }
        y += height;
    }

    static constexpr qreal padding = 1;

    void heading(const QString &invoiceNumber, const QDateTime &time)
    {
        const TextBlock label = doc.text(QStringLiteral("Invoice No:"), font(s.heading1));
        const TextBlock date = doc.text(time.toString(QStringLiteral("dd/MM/yy")), font(s.heading1));
        const TextBlock clock = doc.text(time.toString(QStringLiteral("HH:mm")), font(s.heading2));
        const qreal last = std::max(date.width(), clock.width());
        // A number too long for the roll wraps inside its cell.
        const qreal room = std::max<qreal>(10, width() - label.width() - 40 - last - 8 * padding);
        const TextBlock number = doc.text(invoiceNumber, font(s.heading1), room);
        const TextBlock empty = doc.text(QString(), font(s.heading2));
        const QList<qreal> widths = {label.width(), number.width(), 40, last};
        tableRow({label, number, doc.text(QString(), font(s.heading1)), date}, widths);
        tableRow({empty, empty, empty, clock}, widths);
    }

    void items(const Order &order)
    {
        QList<TextBlock> qtys, prices;
        qreal qtyWidth = 0, priceWidth = 0;
        for (const OrderItemInput &line : order.orderItems) {
            qtys << doc.text(number(line.quantity), font(s.items));
            prices << doc.text(line.product ? number(line.product->sellingPrice) : QString(), font(s.items));
            qtyWidth = std::max(qtyWidth, qtys.last().width());
            priceWidth = std::max(priceWidth, prices.last().width());
        }
        // Names wrap at 80 points, or less where the roll is too narrow for that.
        const qreal nameRoom = std::clamp<qreal>(
            width() - qtyWidth - s.qtyGap - 30 - priceWidth - 10 * padding, 20, 80);
        QList<TextBlock> names;
        qreal nameWidth = 0;
        for (const OrderItemInput &line : order.orderItems) {
            const QString name = line.product && line.product->name ? *line.product->name : QString();
            names << doc.text(name, font(s.items), nameRoom);
            nameWidth = std::max(nameWidth, names.last().width());
        }
        const TextBlock gap = doc.text(QString(), font(s.items));
        const QList<qreal> widths = {qtyWidth, s.qtyGap, nameWidth, 30, priceWidth};
        for (int i = 0; i < names.size(); ++i)
            tableRow({qtys[i], gap, names[i], gap, prices[i]}, widths);
    }

    // Three cells spread evenly: nothing, the label, the amount at the right edge.
    void total(const QString &label, const QString &value, qreal size, bool bold)
    {
        const TextBlock amount = doc.text(value, font(size, bold), width() / 2);
        const TextBlock name = doc.text(label, font(size, bold), width() / 2);
        const qreal height = std::max(amount.height(), name.height());
        doc.draw(name, left + (width() - name.width() - amount.width()) / 2, y);
        doc.draw(amount, right - amount.width(), y);
        y += height;
    }

    Document &doc;
    const Sizes &s;
    qreal left, right;
    qreal y = 0;
};

QString generate(PdfUI::Roll roll, const QDateTime &time, const QString &gstTotal,
                 const QString &invoiceNumber, const Order &order, const QString &subtotal,
                 const QString &grandTotal, const User &user)
{
    try {
        return saveAndOpen(QStringLiteral("Invoice.pdf"), PdfUI::render(roll, time, gstTotal, invoiceNumber,
                                                                        order, subtotal, grandTotal, user));
    } catch (const DocumentError &e) { // the document could not be drawn or saved: no request is made here
        qWarning().noquote() << "The bill was not made:" << e.what();
        return {};
    }
}

} // namespace

QByteArray PdfUI::render(Roll roll, const QDateTime &time, const QString &gstTotal,
                         const QString &invoiceNumber, const Order &order, const QString &subtotal,
                         const QString &grandTotal, const User &user)
{
    loadFonts();
    const Sizes &s = roll == Roll::mm80 ? roll80 : roll57;
    Document doc;
    const qreal height = Bill(doc, s).layout(time, gstTotal, invoiceNumber, order, subtotal, grandTotal,
                                             user);
    doc.beginPage(QSizeF(s.paper, height));
    return doc.finish();
}

QString PdfUI::generate80mmPdf(const QDateTime &time, const QString &gstTotal, const QString &invoiceNumber,
                               const Order &order, const QString &subtotal, const QString &grandTotal,
                               const User &user)
{
    return generate(Roll::mm80, time, gstTotal, invoiceNumber, order, subtotal, grandTotal, user);
}

QString PdfUI::generate57mmPdf(const QDateTime &time, const QString &gstTotal, const QString &invoiceNumber,
                               const Order &order, const QString &subtotal, const QString &grandTotal,
                               const User &user)
{
    return generate(Roll::mm57, time, gstTotal, invoiceNumber, order, subtotal, grandTotal, user);
}

QString thermalBillNumber(OrderType orderType, const Order &order, qint64 numSales, qint64 numPurchases,
                          const QString &saleReturnNumber)
{
    switch (orderType) {
    case OrderType::sale: return hasText(order.invoiceNum) ? *order.invoiceNum : QString::number(numSales);
    case OrderType::saleReturn: return hasText(order.invoiceNum) ? *order.invoiceNum : saleReturnNumber;
    case OrderType::purchase: return QString::number(numPurchases);
    case OrderType::estimate:
    case OrderType::none: return {};
    }
    return {};
}
