/*
 * Turns fetched orders, expenses and products into the texts a report table shows. For order
 * reports, buildColumns lays every line out as parallel text columns: one entry per row, a blank
 * separator before each new clock minute, and a totals row last. orderGrid then picks the fields
 * and headers for the report kind and decides, under the filters, which of those rows to show and
 * which totals to add. A ReportGrid stores only row indexes into the columns plus rows of its own
 * texts, and reads cells through cellOf when asked, so the columns must outlive any grid built on
 * them.
 */
#include "blocs/report/report_grids.h"

#include "models/wire.h"

#include <QSet>

#include <array>

namespace report {

namespace {

// Shown wherever a value is absent; addTo skips it, so it never reaches a sum.
const QString na = QStringLiteral("N/A");
const QString nullText = QStringLiteral("null");

// Absent and the literal text "null" both count as missing, because stored values may come back as
// either.
bool missing(const std::optional<QString> &text) { return !text || *text == nullText; }

// Empty when the text is missing; otherwise whatever wire::parseNumber makes of it.
std::optional<double> numberIn(const std::optional<QString> &text)
{
    if (missing(text))
        return std::nullopt;
    return wire::parseNumber(*text);
}

// Pads to two digits for days, hours and minutes: 5 gives "05", 12 stays "12".
QString twoDigits(int v) { return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v); }

// Sale and estimate lines carry their own prices and GST; the other order reports read the
// product's.
bool saleSide(const QString &type) { return type == saleType || type == estimateType; }

// A per-unit amount of the line times the quantity, or the product's when the line has none.
QString lineTax(const std::optional<QString> &ofLine, const std::optional<QString> &ofProduct,
                double quantity)
{
    if (const auto v = numberIn(ofLine))
        return wire::twoDecimals(*v * quantity);
    // The product's amount is written with moneyNumberText, while the line's own amount goes
    // through twoDecimals.
    if (const auto v = numberIn(ofProduct))
        return wire::moneyNumberText(*v * quantity);
    return na;
}

QString storedOrNa(const std::optional<QString> &text) { return missing(text) ? na : *text; }

// A per-unit amount as stored, times the quantity; "N/A" when it is missing.
QString perLine(const std::optional<QString> &perUnit, double quantity)
{
    if (const auto v = numberIn(perUnit))
        return wire::twoDecimals(*v * quantity);
    // A stored text that is not a number is shown as it is, not times the quantity; missing gives
    // "N/A".
    return storedOrNa(perUnit);
}

// A line of a product that carries no GST: its whole price is the taxable value, whatever base the order
// writer stored for it ("0" or "null").
bool withoutGst(const Product &p, const OrderItemInput &line)
{
    const auto rate = numberIn(p.GSTRate);
    const auto base = numberIn(line.baseSellingPrice);
    // Both the rate and the line's base must be missing or zero; a stored rate of 18 makes this
    // false even when the base is "0".
    return (!rate || *rate == 0) && (!base || *base == 0);
}

// Every QList<QString> member of ReportColumns, so appendBlank can grow all text columns together;
// payments is a list of lists and is handled on its own.
std::array<QList<QString> *, 16> textColumns(ReportColumns &c)
{
    return {&c.date, &c.time, &c.party, &c.estimateNo, &c.product, &c.taxable,  &c.gstRate,   &c.cgst,
            &c.sgst, &c.igst, &c.total, &c.amount,     &c.hsn,     &c.discount, &c.invoiceNo, &c.rate};
}

// The separator before each new clock minute: every text "" and no payments.
void appendBlank(ReportColumns &c)
{
    for (QList<QString> *column : textColumns(c))
        column->append(QString());
    // The payments list grows as well, so every column keeps the same length and row k stays
    // aligned across all of them.
    c.payments.append(QList<Json>());
}

// A text entry counts towards a sum unless it is empty, "N/A" or "null"; one that is no number adds nothing.
void addTo(double &sum, const QString &entry)
{
    if (entry.isEmpty() || entry == na || entry == nullText)
        return;
    if (const auto v = wire::parseNumber(entry))
        sum += *v;
}

bool hasMode(const QList<Json> &payments, const QString &mode)
{
    // Only string modes can match; a mode stored as any other JSON kind never passes the filter.
    const std::string wanted = mode.toStdString();
    for (const Json &p : payments) {
        const Json *m = wire::field(p, "mode");
        if (m && m->is_string() && m->get_ref<const std::string &>() == wanted)
            return true;
    }
    return false;
}

// Each field list pairs position by position with its header list below: columnCount comes from
// the headers while ReportGrid::text indexes the fields by column. Every list ends with
// Field::total, which orderGrid relies on when it fills only the last cell.
const QList<Field> saleFields{Field::date,    Field::time, Field::invoiceNo, Field::party,    Field::payments,
                              Field::product, Field::hsn,  Field::rate,      Field::discount, Field::taxable,
                              Field::gstRate, Field::cgst, Field::sgst,      Field::igst,     Field::total};
const QList<Field> quarterlyFields{Field::date,    Field::time,   Field::party, Field::payments,
                                   Field::product, Field::amount, Field::total};
const QList<Field> purchaseFields{Field::date, Field::time, Field::party,    Field::payments, Field::product,
                                  Field::hsn,  Field::rate, Field::discount, Field::taxable,  Field::gstRate,
                                  Field::cgst, Field::sgst, Field::igst,     Field::total};
const QList<Field> saleReturnFields{Field::date,    Field::time,    Field::invoiceNo, Field::party,
                                    Field::product, Field::hsn,     Field::rate,      Field::discount,
                                    Field::taxable, Field::gstRate, Field::cgst,      Field::sgst,
                                    Field::igst,    Field::total};
const QList<Field> estimateFields{Field::date,    Field::time, Field::estimateNo, Field::product,
                                  Field::hsn,     Field::rate, Field::discount,   Field::taxable,
                                  Field::gstRate, Field::cgst, Field::sgst,       Field::igst,
                                  Field::total};

const QStringList saleHeaders{"Date",     "Time", "Invoice No", "Party",    "Mode of Payment",
                              "Product",  "Hsn",  "Rate",       "Discount", "Taxable value",
                              "GST Rate", "CGST", "SGST",       "GST",      "Total"};
const QStringList quarterlyHeaders{"Date", "Time", "Party", "M.O.P.", "Product", "MRP/Unit", "Total"};
const QStringList purchaseHeaders{"Date", "Time",     "Party",         "Mode of Payment", "Product", "Hsn",
                                  "Rate", "Discount", "Taxable value", "GST Rate",        "CGST",    "SGST",
                                  "GST",  "Total"};
const QStringList saleReturnHeaders{"Date", "Time", "Invoice No", "Party",         "Product",
                                    "Hsn",  "Rate", "Discount",   "Taxable value", "GST Rate",
                                    "CGST", "SGST", "GST",        "Total"};
const QStringList estimateHeaders{"Date", "Time",     "Estimate No",   "Product",  "Hsn",
                                  "Rate", "Discount", "Taxable value", "GST Rate", "CGST",
                                  "SGST", "GST",      "Total"};

// The sale report of a quarterly tax file: per-unit amount and total, filtered by party only, so a
// payment-mode filter has no effect here.
ReportGrid quarterlyGrid(const ReportColumns &c, const Filters &filters)
{
    ReportGrid grid;
    grid.headers = quarterlyHeaders;
    grid.setSource(&c, quarterlyFields);
    // buildColumns always appends the totals row, so size() is at least 1 and this index is valid.
    const int totalsRow = c.size() - 1;
    double sum = 0;
    for (int k = 0; k < c.size(); ++k) {
        // Separators and the totals row have an empty party, so a party filter hides them; with no
        // filter every row, including the totals row, is shown.
        if (!filters.party.isEmpty() && c.party[k] != filters.party)
            continue;
        grid.addSourceRow(k);
        if (k != totalsRow)
            addTo(sum, c.total[k]);
    }
    // Only a filtered grid gets its own sum row: the label sits under "MRP/Unit" and the sum of
    // the shown rows' totals under "Total".
    if (!filters.party.isEmpty())
        grid.addRow({QString(), QString(), QString(), QString(), QString(), QStringLiteral("Total"),
                     wire::twoDecimals(sum)});
    return grid;
}

} // namespace

bool isOrderReport(const QString &type)
{
    return type == saleType || type == purchaseType || type == estimateType || type == saleReturnType;
}

// An invalid date gives an empty text; otherwise, for example, 5 March 2024 gives "05 Mar, 2024",
// with the year padded to four digits.
QString dateText(const QDateTime &time)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = time.date();
    if (!d.isValid())
        return QString();
    return twoDigits(d.day()) + QLatin1Char(' ') + QLatin1String(months[d.month() - 1]) + QStringLiteral(", ")
           + QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

QString timeText(const QDateTime &time)
{
    const QTime t = time.time();
    if (!t.isValid())
        return QString();
    // Maps 0 to 12 and 13–23 to 1–11: 00:07 gives "12:07 AM" and 21:05 gives "09:05 PM".
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return twoDigits(hour12) + QLatin1Char(':') + twoDigits(t.minute())
           + (t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

// Fills every column in one pass over the order lines. It reserves space for all lines, one
// separator per order (all lines of an order share its time text) and the totals row.
ReportColumns buildColumns(const QList<Order> &orders, const QString &type)
{
    ReportColumns c;
    const bool sale = saleSide(type);
    QString lastTime;
    // The payment list used when an order has none, so each line still gets a payments entry.
    const QList<Json> noPayment{Json{{"N/A", 0}}};
    // at most one separator an order, and the totals row
    qsizetype rows = orders.size() + 1;
    for (const Order &o : orders)
        rows += o.orderItems.size();
    for (QList<QString> *column : textColumns(c))
        column->reserve(rows);
    c.payments.reserve(rows);
    for (const Order &o : orders) {
        const QDateTime created = o.createdAt.value_or(DateTime());
        // texts of the order, shared by its lines
        const QString date = dateText(created);
        const QString time = timeText(created);
        const QString party = o.party && o.party->name ? *o.party->name : na;
        const QString estimateNo = o.estimateNum ? *o.estimateNum : na;
        const QString invoiceNo = o.invoiceNum ? *o.invoiceNum : na;
        const QList<Json> payments = o.modeOfPayment && !o.modeOfPayment->isEmpty() ? *o.modeOfPayment
                                                                                    : noPayment;
        // Assigned on every line, so after the loop it holds the tax file of the last order that
        // had lines; with no lines at all it keeps initialTaxFile.
        const QString taxFile = o.user && o.user->taxFile ? *o.user->taxFile : QStringLiteral("notdone");
        for (const OrderItemInput &line : o.orderItems) {
            c.taxFile = taxFile;
            // Compares the minute text with the previous line's, across orders too. Two orders
            // both at "09:05 PM" share one separator, and the first line gets one unless its time
            // text is empty.
            if (time != lastTime)
                appendBlank(c);
            const Product *p = line.product ? &*line.product : nullptr;
            const double q = line.quantity;
            c.date.append(date);
            c.time.append(time);
            c.party.append(party);
            c.estimateNo.append(estimateNo);
            c.invoiceNo.append(invoiceNo);
            // For example "2 x " followed by the product name, or only "2 x " without a product.
            c.product.append(wire::numberText(q) + QStringLiteral(" x ")
                             + (p && p->name ? *p->name : QString()));
            c.hsn.append(p ? storedOrNa(p->hsn) : na);
            // a purchase is made at the purchase price; every other report shows the selling price
            c.rate.append(p ? wire::numberText(type == purchaseType ? p->purchasePrice : p->sellingPrice)
                            : na);
            // discountAmt is stored text: only "null" becomes "N/A", and anything else is shown as
            // stored.
            c.discount.append(line.discountAmt == nullText ? na : line.discountAmt);
            c.gstRate.append(p && !missing(p->GSTRate) ? *p->GSTRate + QLatin1Char('%')
                                                       : QStringLiteral("N/A%"));
            if (sale) {
                // Taxable value in order of preference: the full price for a GST-free line (price
                // 118, quantity 2 gives "236.00"), then the line's base selling price, then the
                // product's, else "N/A".
                if (p && withoutGst(*p, line))
                    c.taxable.append(wire::twoDecimals(line.price * q));
                else if (const auto base = numberIn(line.baseSellingPrice))
                    c.taxable.append(wire::twoDecimals(*base * q));
                else if (const auto productBase = numberIn(p ? p->baseSellingPrice : std::nullopt))
                    c.taxable.append(wire::twoDecimals(*productBase * q));
                else
                    c.taxable.append(na);
                c.cgst.append(lineTax(line.saleCGST, p ? p->saleCGST : std::nullopt, q));
                c.sgst.append(lineTax(line.saleSGST, p ? p->saleSGST : std::nullopt, q));
                c.igst.append(lineTax(line.saleIGST, p ? p->saleIGST : std::nullopt, q));
                c.amount.append(wire::twoDecimals(line.price));
                // amount keeps the unit price and total the line price times quantity; the grand
                // total below sums these totals.
                c.total.append(wire::twoDecimals(q * line.price));
            } else {
                // Purchase and sale-return lines take the product's base purchase price, times the
                // quantity, as their taxable value.
                const auto base = numberIn(p ? p->basePurchasePrice : std::nullopt);
                c.taxable.append(base ? wire::twoDecimals(*base * q) : na);
                if (type == purchaseType) {
                    // a purchase's tax is what its lines paid, so the totals row is its input tax
                    c.cgst.append(p ? perLine(p->purchaseCGST, q) : na);
                    c.sgst.append(p ? perLine(p->purchaseSGST, q) : na);
                    c.igst.append(p ? perLine(p->purchaseIGST, q) : na);
                } else {
                    // the sale return's taxes stay per unit
                    c.cgst.append(p ? storedOrNa(p->purchaseCGST) : na);
                    c.sgst.append(p ? storedOrNa(p->purchaseSGST) : na);
                    c.igst.append(p ? storedOrNa(p->purchaseIGST) : na);
                }
                c.amount.append(p ? wire::numberText(p->purchasePrice) : na);
                // With no product the total is 0, so the line still adds "0.00" to the grand
                // total.
                c.total.append(wire::twoDecimals(q * (p ? p->purchasePrice : 0)));
            }
            c.payments.append(payments);
            lastTime = time;
        }
    }
    // Separators have an empty total and are skipped, so the grand total is the sum of the line
    // totals alone.
    double grand = 0;
    for (const QString &t : c.total)
        addTo(grand, t);
    c.grandTotal = wire::twoDecimals(grand);
    // The totals row is a blank row whose amount reads "Total" and whose total holds the grand
    // total; orderGrid fills in its other sums.
    appendBlank(c);
    c.amount.last() = QStringLiteral("Total");
    c.total.last() = c.grandTotal;
    return c;
}

QString paymentsText(const QList<Json> &payments, const QString &separator)
{
    // Payments are joined by ", ", for example "Cash : 100, UPI : 50.5" with the default
    // separator.
    QString out;
    for (const Json &p : payments) {
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        const Json *mode = wire::field(p, "mode");
        const Json *amount = wire::field(p, "amount");
        out += (mode ? wire::asText(*mode) : na) + separator + (amount ? wire::asText(*amount) : QString());
    }
    return out;
}

QString cellOf(const ReportColumns &c, int k, Field field)
{
    // Row k is not checked; it must be below columns.size().
    switch (field) {
    case Field::date: return c.date[k];
    case Field::time: return c.time[k];
    case Field::party: return c.party[k];
    case Field::estimateNo: return c.estimateNo[k];
    case Field::invoiceNo: return c.invoiceNo[k];
    case Field::product: return c.product[k];
    case Field::hsn: return c.hsn[k];
    case Field::rate: return c.rate[k];
    case Field::discount: return c.discount[k];
    case Field::taxable: return c.taxable[k];
    case Field::gstRate: return c.gstRate[k];
    case Field::cgst: return c.cgst[k];
    case Field::sgst: return c.sgst[k];
    case Field::igst: return c.igst[k];
    case Field::amount: return c.amount[k];
    case Field::total: return c.total[k];
    case Field::payments: return paymentsText(c.payments[k]);
    case Field::purchasePayments: return paymentsText(c.payments[k], QStringLiteral(": "));
    }
    // Reached only for a value outside the enum.
    return QString();
}

// --- ReportGrid -----------------------------------------------------------------------------------------------

void ReportGrid::setSource(const ReportColumns *columns, QList<Field> fields)
{
    // Keeps only the pointer, so the columns must outlive the grid and must not be rebuilt while
    // it is read.
    m_columns = columns;
    m_fields = std::move(fields);
}

void ReportGrid::addSourceRow(int reportRow, QStringList cellsInstead)
{
    // A non-empty cellsInstead replaces the report texts for this row, while sourceRow still
    // reports its index.
    m_rows.push_back(Row{reportRow, std::move(cellsInstead)});
}

// A row with no report row behind it, marked by source -1.
void ReportGrid::addRow(QStringList cells) { m_rows.push_back(Row{-1, std::move(cells)}); }

int ReportGrid::sourceRow(int row) const { return m_rows[std::size_t(row)].source; }

QString ReportGrid::text(int row, int column) const
{
    const Row &r = m_rows[std::size_t(row)];
    // Own texts win whenever there are any; columns past their end read as "".
    if (!r.cells.isEmpty() || r.source < 0 || !m_columns)
        return column < r.cells.size() ? r.cells[column] : QString();
    // Without own texts the cell is read live from the columns through the grid's field for that
    // column.
    return cellOf(*m_columns, r.source, m_fields[column]);
}

QStringList ReportGrid::rowTexts(int row) const
{
    QStringList out;
    for (int column = 0; column < columnCount(); ++column)
        out << text(row, column);
    return out;
}

QString paymentTotals(const ReportColumns &c)
{
    double cash = 0, upi = 0, bank = 0, credit = 0;
    // Each order's payment list is repeated on every one of its lines, so payments are counted
    // once per "_id". An order of three lines paying Cash 100 adds 100, not 300.
    QSet<QString> counted;
    for (const QList<Json> &payments : c.payments) {
        for (const Json &p : payments) {
            const Json *mode = wire::field(p, "mode");
            const Json *amount = wire::field(p, "amount");
            const Json *id = wire::field(p, "_id");
            if (!mode || !amount || !id)
                continue;
            const QString key = wire::asText(*id);
            if (counted.contains(key))
                continue;
            // The id is marked before its amount is parsed, so a later copy with the same id is
            // skipped even when this amount is not a number.
            counted.insert(key);
            const std::optional<double> value = wire::parseNumber(wire::asText(*amount));
            if (!value)
                continue;
            const QString m = wire::asText(*mode);
            // Modes other than these four are left out of every sum.
            if (m == QLatin1String("Cash"))
                cash += *value;
            else if (m == QLatin1String("UPI"))
                upi += *value;
            else if (m == QLatin1String("Bank Transfer"))
                bank += *value;
            else if (m == QLatin1String("Credit"))
                credit += *value;
        }
    }
    return QStringLiteral("Cash: ") + wire::twoDecimals(cash) + QStringLiteral(", UPI: ")
           + wire::twoDecimals(upi) + QStringLiteral(", Bank: ") + wire::twoDecimals(bank)
           + QStringLiteral(", Credit: ") + wire::twoDecimals(credit);
}

ReportGrid orderGrid(const ReportColumns &c, const QString &type, const Filters &filters)
{
    // The tax file is the one of the last order with lines, so one quarterly order at the end
    // switches the whole sale report.
    if (type == saleType && c.taxFile == quarterly)
        return quarterlyGrid(c, filters);

    ReportGrid grid;
    const bool withPayments = type == saleType || type == purchaseType;
    if (type == saleType) {
        grid.headers = saleHeaders;
        grid.setSource(&c, saleFields);
    } else if (type == purchaseType) {
        grid.headers = purchaseHeaders;
        grid.setSource(&c, purchaseFields);
    } else if (type == saleReturnType) {
        grid.headers = saleReturnHeaders;
        grid.setSource(&c, saleReturnFields);
    } else {
        grid.headers = estimateHeaders;
        grid.setSource(&c, estimateFields);
    }
    const QList<Field> &fields = type == saleType         ? saleFields
                                 : type == purchaseType   ? purchaseFields
                                 : type == saleReturnType ? saleReturnFields
                                                          : estimateFields;

    // The last row, built by buildColumns as the totals row.
    const int totalsRow = c.size() - 1;
    double taxable = 0, cgst = 0, sgst = 0, igst = 0, total = 0;
    for (int k = 0; k < c.size(); ++k) {
        // A row is shown when it matches the party filter, carries the filtered payment mode, or
        // no filter is set. Separators and the totals row have an empty party and no payments, so
        // any filter hides them.
        const bool shown = (!filters.party.isEmpty() && c.party[k] == filters.party)
                           || (!filters.paymentMode.isEmpty() && hasMode(c.payments[k], filters.paymentMode))
                           || !filters.any();
        if (!shown)
            continue;
        // Shown only without filters, and since it is the last row the sums by then cover every
        // line. It keeps its own date, total and so on, but takes the running sums and the payment
        // totals over all rows.
        if (k == totalsRow) {
            QStringList cells;
            for (Field f : fields) {
                if (f == Field::payments)
                    cells << (withPayments ? paymentTotals(c) : QString());
                else if (f == Field::taxable)
                    cells << wire::twoDecimals(taxable);
                else if (f == Field::cgst)
                    cells << wire::twoDecimals(cgst);
                else if (f == Field::sgst)
                    cells << wire::twoDecimals(sgst);
                else if (f == Field::igst)
                    cells << wire::twoDecimals(igst);
                else
                    cells << cellOf(c, k, f);
            }
            grid.addSourceRow(k, cells);
            continue;
        }
        grid.addSourceRow(k);
        // Sums of the shown rows only; "N/A" and empty texts add nothing.
        addTo(taxable, c.taxable[k]);
        addTo(cgst, c.cgst[k]);
        addTo(sgst, c.sgst[k]);
        addTo(igst, c.igst[k]);
        addTo(total, c.total[k]);
    }
    // Replaces the hidden totals row under a filter: empty cells with the filtered total in the
    // last one, which every field list keeps for Total. The estimate report gets no such row.
    if (filters.any() && type != estimateType) {
        QStringList cells;
        for (int i = 0; i < fields.size(); ++i)
            cells << QString();
        cells.last() = type == saleReturnType ? wire::moneyNumberText(total) : wire::twoDecimals(total);
        grid.addRow(cells);
    }
    return grid;
}

ReportGrid expenseGrid(const QList<Expense> &expenses)
{
    ReportGrid grid;
    grid.headers = QStringList{"Date", "Time", "Header", "Description", "M.O.P", "Amount"};
    double sum = 0;
    for (const Expense &e : expenses) {
        // Missing texts show as "null" here rather than "N/A".
        grid.addRow({dateText(e.date), timeText(e.date), e.header.value_or(nullText),
                     e.description.value_or(nullText), e.modeOfPayment.value_or(nullText),
                     wire::numberText(e.amount)});
        sum += e.amount;
    }
    // The sum row puts only the total of all amounts under Amount.
    grid.addRow({QString(), QString(), QString(), QString(), QString(), wire::moneyNumberText(sum)});
    return grid;
}

ReportGrid stockGrid(const QList<Product> &products)
{
    ReportGrid grid;
    grid.headers = QStringList{"Item Name", "Stock Quantity", "Sales Value", "Purchase Value",
                               "profit margin"};
    double quantity = 0, sales = 0, purchase = 0, margin = 0;
    for (const Product &p : products) {
        const double q = p.quantity;
        // Sales and purchase values are the stock quantity times the product's prices; their
        // difference is the margin, for example 3 × (50 − 40) gives 30.00.
        const double s = q * p.sellingPrice;
        const double b = q * p.purchasePrice;
        grid.addRow({p.name.value_or(nullText), wire::twoDecimals(q), wire::twoDecimals(s),
                     wire::moneyNumberText(b), wire::twoDecimals(s - b)});
        quantity += q;
        sales += s;
        purchase += b;
        margin += s - b;
    }
    // the exact values added, not each cut to a whole number first
    grid.addRow({QString(), wire::quantityNumberText(quantity), wire::twoDecimals(sales),
                 wire::twoDecimals(purchase), wire::twoDecimals(margin)});
    return grid;
}

} // namespace report
