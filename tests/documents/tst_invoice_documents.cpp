// The invoice, bill and KOT documents, read back with poppler's pdftotext and pdfinfo.
#include "records.h"

#include "pages/report_exports.h"
#include "platform/file_opener.h"
#include "recording_opener.h"
#include "widgets/generate_pdf.h"
#include "widgets/pdf_bill_template.h"
#include "widgets/pdf_drawing.h"
#include "widgets/pdf_kot_template.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds an untaxed product whose purchase price is 80 % of its selling price, so a selling price
// of 50 gives a purchase price of 40.
Product product(const QString &name, double selling)
{
    return ProductRecord(name).price(selling).purchase(selling * 0.8).untaxed();
}

// A product at 18 % GST: 118 with a base of 100.
Product taxedProduct(const QString &name)
{
    // Sale GST is filled through saleGst, while the purchase side gets a base of 50.00 and a
    // per-unit GST of 9.00, half the sale figures, against a purchase price of 59. Purchase rows
    // therefore read differently from sale rows.
    Product p = ProductRecord(name).price(118).purchase(59).untaxed().saleGst(
        QStringLiteral("18"), QStringLiteral("100.00"), QStringLiteral("18.00"), QStringLiteral("9.00"));
    p.basePurchasePrice = QStringLiteral("50.00");
    p.purchaseIGST = QStringLiteral("9.00");
    return p;
}

// Gives the shared lineOf helper a shorter name, so the nested order lists in the tests stay
// readable.
OrderItemInput line(const Product &p, double quantity) { return lineOf(p, quantity); }

// The order carries only its lines. Every other field keeps its default, and a test sets the
// fields it needs after this returns.
Order orderOf(const QList<OrderItemInput> &lines)
{
    Order o;
    o.orderItems = lines;
    return o;
}

// The GSTIN is stored in lower case, so the bill tests can check that it is printed upper-cased.
// The DL number is the text "null", which the documents must treat as blank.
User shop()
{
    User u;
    u.businessName = QStringLiteral("Sharma Stores");
    u.email = QStringLiteral("shop@example.in");
    u.phoneNumber = 9876543210;
    u.GstIN = QStringLiteral("29abcde1234f1z5");
    u.dlNum = QStringLiteral("null");
    // An address given as a JSON object. The A4 invoice prints each key next to its value.
    u.address = Json::parse(
        R"({"locality":"MG Road","city":"Bengaluru","state":"Karnataka","country":"India"})");
    return u;
}

} // namespace

// Renders each document to bytes or to a file, then reads it back through poppler's command-line
// tools. Assertions compare the extracted text and page sizes, not the drawing calls.
class TestInvoiceDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void a4PageAndTotals();
    void a4OptionalColumns_data();
    void a4OptionalColumns();
    void a4Dates_data();
    void a4Dates();
    void a4UnitRates_data();
    void a4UnitRates();
    void a4LineAmounts_data();
    void a4LineAmounts();
    void a4ShopAndBuyerBlocks();
    void a4ContinuesOnFurtherPages();
    void rupeeSignPrints();

    void rollWidthAndLength_data();
    void rollWidthAndLength();
    void billGstinAndGstRow_data();
    void billGstinAndGstRow();
    void billAddressAndItems();
    void thermalNumbers_data();
    void thermalNumbers();
    void invoiceNumberLines_data();
    void invoiceNumberLines();

    void kotTicket_data();
    void kotTicket();
    void kotShortListGap();

    void documentsReplaceAndOpen();
    void documentsGoToTheUsersDocumentsFolder();

private:
    // Writes the bytes to a file of the temporary folder and returns its path.
    QString keep(const QByteArray &pdf, const QString &name = QString());
    QString text(const QString &path, int page = 0);
    QStringList pageSizes(const QString &path);
    QString run(const QString &program, const QStringList &args);

    // Holds every PDF written by keep for the whole run. It is removed when the test object is
    // destroyed.
    QTemporaryDir dir;
    QTemporaryDir home; // the user's home for this run: documents go to its documents folder
    // Counter for keep's default file names, so unnamed documents never overwrite one another.
    int kept = 0;
    // Installed as the platform opener in initTestCase. It records each path a generator asks to
    // open, and cleanup empties the record after every test.
    RecordingOpener opener;
};

void TestInvoiceDocuments::initTestCase()
{
    // Lets QStandardPaths switch to its test-mode locations before any path is asked for.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir.isValid() && home.isValid());
    // HOME and XDG_CONFIG_HOME point into the temporary home, so the desktop documents folder
    // resolves inside it and the generators never write into the real user's folders.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // Every reading helper runs poppler tools, so the run stops at once when they are absent
    // rather than failing each test with empty text.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("poppler-utils (pdftotext, pdfinfo) is required");
    // Must run before any generate call: the generators open their file through this instance, and
    // the recorder keeps them from launching a viewer.
    platform::FileOpener::setInstance(&opener);
}

// Runs after each test function, so each test that checks opener.opened sees only the paths opened
// during that test.
void TestInvoiceDocuments::cleanup() { opener.opened.clear(); }

QString TestInvoiceDocuments::keep(const QByteArray &pdf, const QString &name)
{
    // Without a name the files are doc1.pdf, doc2.pdf and so on, taking the next value of kept.
    const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("doc%1.pdf").arg(++kept) : name);
    QFile f(path);
    // A failed open or a short write returns an empty path. The later pdftotext call then fails,
    // and the text checks fail with it.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    return path;
}

QString TestInvoiceDocuments::run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds. A timeout, a crash or a non-zero exit logs the tool's stderr and
    // yields an empty string, which no assertion's expected text can match.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return {};
    }
    // Compatibility form: a ligature such as "ﬀ" reads as the letters it joins.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The text layer in reading layout; blanks squeezed so rows compare as "Net Total: 118.00".
QString TestInvoiceDocuments::text(const QString &path, int page)
{
    // The layout option keeps each table row on one output line, which is what lets the tests
    // match a whole row such as "Rice 2.0 100.0".
    QStringList args{QStringLiteral("-layout")};
    // With a page number, the first and last page both equal that page, so only it is extracted.
    // Zero means the whole document.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The "-" output target makes pdftotext write to stdout, which run captures.
    args << path << QStringLiteral("-");
    QStringList lines;
    for (const QString &l : run(QStringLiteral("pdftotext"), args).split(u'\n'))
        lines << l.simplified();
    return lines.join(u'\n');
}

// "595.28 x 841.89" for each page.
QStringList TestInvoiceDocuments::pageSizes(const QString &path)
{
    // The explicit page range from 1 to 9999 makes pdfinfo print one size line per page, not only
    // the first page's.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                         QStringLiteral("-l"), QStringLiteral("9999"), path});
    QStringList sizes;
    // Captures the "width x height" part of every "Page N size:" line, in page order.
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+ x [\\d.]+) pts"));
    for (auto it = size.globalMatch(info); it.hasNext();)
        sizes << it.next().captured(1);
    return sizes;
}

void TestInvoiceDocuments::a4PageAndTotals()
{
    // Untaxed lines: only the three fixed columns; the net total ignores the discount.
    Order order = orderOf(
        {line(product(QStringLiteral("Rice"), 50), 2), line(product(QStringLiteral("Dal"), 100), 1)});
    // A discount on the first line. The Rice row below still shows 100.0 (50 × 2), so the printed
    // amount does not subtract it.
    order.orderItems[0].discountAmt = QStringLiteral("20");
    const QString path = keep(renderInvoicePdf(order, QStringLiteral("Sharma Stores"), false,
                                               QStringLiteral("null"), QString(), QStringLiteral("18.00"),
                                               QStringLiteral("Invoice No: 42"), OrderType::sale,
                                               QStringLiteral("100.00"), shop()));
    // A single page of 595.28 × 841.89 points, the A4 size.
    QCOMPARE(pageSizes(path), QStringList{QStringLiteral("595.28 x 841.89")});
    const QString t = text(path);
    QVERIFY2(t.contains(QStringLiteral("Invoice No: 42")), qPrintable(t));
    // Anchored to a whole line, so the heading row has exactly these three columns and nothing
    // else.
    QVERIFY(t.contains(
        QRegularExpression(QStringLiteral("^Name Qty Amount$"), QRegularExpression::MultilineOption)));
    for (const char *absent : {"Expiry", "HSN", "MRP", "Rate/Unit", "GST/Unit", "GST Total:", "GSTIN"})
        QVERIFY2(!t.contains(QLatin1String(absent)), absent);
    // Quantities and amounts print with one decimal: 2 × 50 prints as "2.0 100.0".
    QVERIFY(t.contains(QStringLiteral("Rice 2.0 100.0")));
    QVERIFY(t.contains(QStringLiteral("Dal 1.0 100.0")));
    QVERIFY(t.contains(QStringLiteral("Sub Total: 100.00")));
    // The net total is the sub total plus the GST total argument: 100.00 + 18.00 = 118.00.
    QVERIFY(t.contains(QStringLiteral("Net Total: 118.00")));
    QVERIFY(t.contains(QStringLiteral("Thank you for your business")));

    // An empty Sub Total prints 0.0 for the sub and net totals.
    const QString empty = text(
        keep(renderInvoicePdf(order, QString(), false, QStringLiteral("null"), QString(),
                              QStringLiteral("18.00"), QString(), OrderType::sale, QString(), shop())));
    // With the sub total and title arguments empty, both totals fall back to 0.0, even though a
    // GST total of 18.00 is still passed.
    QVERIFY(empty.contains(QStringLiteral("Sub Total: 0.0")));
    QVERIFY(empty.contains(QStringLiteral("Net Total: 0.0")));
}

void TestInvoiceDocuments::a4OptionalColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("headings");
    QTest::addColumn<QString>("firstRow");  // the line that has the value
    QTest::addColumn<QString>("secondRow"); // a line without it: an empty cell
    // Expiry prints as day/month/year without zero padding, so 5 March 2026 reads 5/3/2026. Salt
    // has no expiry, and its row closes up around the empty cell.
    QTest::newRow("expiry") << "expiry"
                            << "Name Qty Expiry Amount"
                            << "Milk 2.0 5/3/2026 100.0"
                            << "Salt 1.0 20.0";
    QTest::newRow("hsn") << "hsn"
                         << "Name Qty HSN Amount"
                         << "Milk 2.0 0401 100.0"
                         << "Salt 1.0 20.0";
    QTest::newRow("mrp") << "mrp"
                         << "Name Qty MRP Amount"
                         << "Milk 2.0 55.0 100.0"
                         << "Salt 1.0 20.0";
    // The taxed Milk shows its base 100.0 as the rate and 18.00 GST per unit, with amount 118 × 2
    // = 236.0. The untaxed Salt shows its price as the rate and N/A for GST.
    QTest::newRow("gst") << "gst"
                         << "Name Qty Rate/Unit GST/Unit Amount"
                         << "Milk 2.0 100.0 18.00 236.0"
                         << "Salt 1.0 20.0 N/A 20.0";
}

void TestInvoiceDocuments::a4OptionalColumns()
{
    QFETCH(QString, kind);
    QFETCH(QString, headings);
    QFETCH(QString, firstRow);
    QFETCH(QString, secondRow);
    Product milk = product(QStringLiteral("Milk"), 50);
    Product salt = product(QStringLiteral("Salt"), 20);
    if (kind == u"expiry")
        milk.expiryDate = QDate(2026, 3, 5);
    if (kind == u"hsn") {
        milk.hsn = QStringLiteral("0401");
        // An HSN of "null" must print as an empty cell, not as the word.
        salt.hsn = QStringLiteral("null");
    }
    if (kind == u"mrp")
        milk.mrp = 55;
    if (kind == u"gst")
        milk = taxedProduct(QStringLiteral("Milk"));
    const QString t = text(
        keep(renderInvoicePdf(orderOf({line(milk, 2), line(salt, 1)}), QStringLiteral("Sharma Stores"), false,
                              QStringLiteral("null"), QString(), QStringLiteral("36.00"), QString(),
                              OrderType::sale, QStringLiteral("220.00"), shop())));
    // The heading must be a whole line, so an optional column appears only for its own kind and no
    // other optional column slips in.
    QVERIFY2(t.contains(QRegularExpression(u'^' + QRegularExpression::escape(headings) + u'$',
                                           QRegularExpression::MultilineOption)),
             qPrintable(t));
    QVERIFY2(t.contains(firstRow), qPrintable(t));
    QVERIFY2(t.contains(secondRow), qPrintable(t));
    // The GST flag brings the GST total and the shop's GSTIN.
    QCOMPARE(t.contains(QStringLiteral("GST Total: 36.00")), kind == u"gst");
    QCOMPARE(t.contains(QStringLiteral("GSTIN: 29abcde1234f1z5")), kind == u"gst");
}

void TestInvoiceDocuments::a4Dates_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("date");
    const QDate today(2025, 3, 5);
    // A stored creation time is printed as dd/MM/yyyy, zero-padded, whereas the fallback date is
    // unpadded.
    QTest::newRow("stored order") << "2024-11-09 18:30:00.000" << false << "09/11/2024";
    QTest::newRow("new order") << "null" << false << "5/3/2025";
    QTest::newRow("empty") << "" << false << "5/3/2025";
    // Converting an estimate prints the date passed as the last argument even though a creation
    // time is stored. The "null" and empty rows take the same fallback.
    QTest::newRow("converted estimate") << "2024-11-09 18:30:00.000" << true << "5/3/2025";
}

void TestInvoiceDocuments::a4Dates()
{
    QFETCH(QString, created);
    QFETCH(bool, convert);
    QFETCH(QString, date);
    const QString t = text(
        keep(renderInvoicePdf(orderOf({line(product(QStringLiteral("Tea"), 10), 1)}), QString(), convert,
                              created, QString(), QString(), QStringLiteral("Estimate No: 7"),
                              OrderType::estimate, QStringLiteral("10.00"), shop(), QDate(2025, 3, 5))));
    // The title line and the date share one text line, joined after the number.
    QVERIFY2(t.contains(QStringLiteral("Estimate No: 7 Date: ") + date), qPrintable(t));
}

void TestInvoiceDocuments::a4UnitRates_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("purchasePrice");
    QTest::addColumn<QString>("row");
    // A sale shows the base selling price as the rate. When the base is "null", the row falls back
    // to the selling price of 118. The amount is always 118 × 2 = 236.0.
    QTest::newRow("sale: base") << OrderType::sale << "100.00" << 59.0 << "Oil 2.0 100.0 18.00 236.0";
    QTest::newRow("sale: base null") << OrderType::sale << "null" << 59.0 << "Oil 2.0 118.0 18.00 236.0";
    QTest::newRow("sale return") << OrderType::saleReturn << "100.00" << 59.0 << "Oil 2.0 100.0 18.00 236.0";
    // A purchase shows the base purchase price 50.0 and the purchase GST 9.00, with amount 59 × 2
    // = 118.0. With the base set to "null", the rate falls back to the purchase price 59.0.
    QTest::newRow("purchase: base") << OrderType::purchase << "100.00" << 59.0 << "Oil 2.0 50.0 9.00 118.0";
    QTest::newRow("purchase: base null")
        << OrderType::purchase << "null" << 59.0 << "Oil 2.0 59.0 9.00 118.0";
    // A purchase price of zero prints a rate and an amount of 0.0, even though the base purchase
    // price 50.00 is still set.
    QTest::newRow("purchase: free") << OrderType::purchase << "100.00" << 0.0 << "Oil 2.0 0.0 9.00 0.0";
}

void TestInvoiceDocuments::a4UnitRates()
{
    QFETCH(OrderType, type);
    QFETCH(QString, base);
    QFETCH(double, purchasePrice);
    QFETCH(QString, row);
    Product oil = taxedProduct(QStringLiteral("Oil"));
    // Only the text "null" changes the product. Any other base value in the table leaves
    // taxedProduct's 100.00 sale base and 50.00 purchase base in place.
    if (base == u"null")
        oil.baseSellingPrice = oil.basePurchasePrice = base;
    oil.purchasePrice = purchasePrice;
    const QString t = text(
        keep(renderInvoicePdf(orderOf({line(oil, 2)}), QString(), false, QStringLiteral("null"), QString(),
                              QStringLiteral("36.00"), QString(), type, QStringLiteral("200.00"), shop())));
    QVERIFY2(t.contains(row), qPrintable(t));
}

// A line's amount is a computed product: rounded to the paisa, still in number text.
void TestInvoiceDocuments::a4LineAmounts_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("row");
    // 12.3 × 3 in doubles is 36.900000000000006, and 10.1 × 3 is 30.299999999999997. Rounding to
    // the paisa prints them as 36.9 and 30.3.
    QTest::newRow("12.3 x 3") << OrderType::sale << 12.3 << 3.0 << "Ghee 3.0 36.9";
    QTest::newRow("10.1 x 3") << OrderType::sale << 10.1 << 3.0 << "Ghee 3.0 30.3";
    QTest::newRow("3 x 0.1") << OrderType::sale << 3.0 << 0.1 << "Ghee 0.1 0.3";
    QTest::newRow("whole stays number text") << OrderType::sale << 59.0 << 2.0 << "Ghee 2.0 118.0";
    QTest::newRow("purchase 10.1 x 3") << OrderType::purchase << 10.1 << 3.0 << "Ghee 3.0 30.3";
}

void TestInvoiceDocuments::a4LineAmounts()
{
    QFETCH(OrderType, type);
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(QString, row);
    const Product ghee = ProductRecord(QStringLiteral("Ghee")).price(price).purchase(price).untaxed();
    const QString t = text(
        keep(renderInvoicePdf(orderOf({line(ghee, quantity)}), QString(), false, QStringLiteral("null"),
                              QString(), QString(), QString(), type, QStringLiteral("30.30"), shop())));
    // Anchoring rules out trailing digits, so a row such as "0.30000000000000004" fails the match,
    // not only a wrong leading value.
    QVERIFY2(t.contains(QRegularExpression(u'^' + QRegularExpression::escape(row) + u'$',
                                           QRegularExpression::MultilineOption)),
             qPrintable(t));
}

void TestInvoiceDocuments::a4ShopAndBuyerBlocks()
{
    Order order = orderOf({line(product(QStringLiteral("Tea"), 10), 1)});
    // The receiver name prints as "Name:". The business name is left empty, so no "Business Name:"
    // line may appear.
    order.reciverName = QStringLiteral("Anil Kumar");
    order.businessName = QString();
    order.gst = QStringLiteral("27AAAAA0000A1Z5");
    User user = shop();
    user.dlNum = QStringLiteral("KA-DL-77");
    const QString t = text(keep(renderInvoicePdf(order, QStringLiteral("Sharma Stores"), false,
                                                 QStringLiteral("null"), QStringLiteral("DL-9"), QString(),
                                                 QString(), OrderType::sale, QStringLiteral("10.00"), user)));
    // The object address prints as key-value pairs with uneven spacing ("locality: MG Road"
    // against "city:Bengaluru"). The buyer's DL number comes from the argument, the shop's from
    // the user.
    for (const char *piece :
         {"From:", "Billed to:", "Sharma Stores", "Name: Anil Kumar", "locality: MG Road", "city:Bengaluru",
          "state:Karnataka", "country:India", "GSTIN: 27AAAAA0000A1Z5", "DL Number: DL-9",
          "Email: shop@example.in", "Phone: 9876543210", "DL Number: KA-DL-77"})
        QVERIFY2(t.contains(QString::fromUtf8(piece)), qPrintable(QString::fromUtf8(piece) + u'\n' + t));
    QVERIFY(!t.contains(QStringLiteral("Business Name:")));

    // A short address prints the parts it has; no buyer details, no heading; a "null" DL number is blank.
    user.address = Json("12 Market Street, Mysuru");
    user.dlNum = QStringLiteral("null");
    const QString s = text(keep(renderInvoicePdf(
        orderOf({line(product(QStringLiteral("Tea"), 10), 1)}), QString(), false, QStringLiteral("null"),
        QString(), QString(), QString(), OrderType::sale, QStringLiteral("10.00"), user)));
    QVERIFY2(s.contains(QStringLiteral("12 Market Street")) && s.contains(QStringLiteral("Mysuru")),
             qPrintable(s));
    QVERIFY(!s.contains(QStringLiteral("Billed to:")));
    // Checks both the shop's DL number and the creation time, passed as "null" here. Neither may
    // leak the word into the text.
    QVERIFY(!s.contains(QStringLiteral("null")));
}

void TestInvoiceDocuments::a4ContinuesOnFurtherPages()
{
    QList<OrderItemInput> lines;
    for (int i = 1; i <= 300; ++i)
        lines << line(product(QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), i), 1);
    const QString path = keep(renderInvoicePdf(orderOf(lines), QString(), false, QStringLiteral("null"),
                                               QString(), QString(), QStringLiteral("Invoice No: 1"),
                                               OrderType::sale, QStringLiteral("45150.00"), shop()));
    const QStringList sizes = pageSizes(path);
    // The lines must overflow onto further pages, and each added page must keep the A4 size.
    QVERIFY2(sizes.size() > 1, qPrintable(sizes.join(u',')));
    for (const QString &s : sizes)
        QCOMPARE(s, QStringLiteral("595.28 x 841.89"));

    const QString t = text(path);
    for (int i = 1; i <= 300; ++i) {
        const QString row = QStringLiteral("Item %1 1.0 %2.0").arg(i, 3, 10, QLatin1Char('0')).arg(i);
        // Each row appears exactly once, so no line is dropped or repeated at a page break.
        QVERIFY2(t.count(row) == 1, qPrintable(row));
    }
    // The heading row heads every page of lines; the totals come once, after the last line.
    for (int page = 1; page <= sizes.size(); ++page) {
        const QString onPage = text(path, page);
        // Pages without item rows, such as one holding only the totals, need no heading.
        if (onPage.contains(QStringLiteral("Item ")))
            QVERIFY2(onPage.contains(QStringLiteral("Name Qty Amount")), qPrintable(QString::number(page)));
    }
    QCOMPARE(t.count(QStringLiteral("Net Total: 45150.00")), 1);
    // The totals come after the last item in reading order, not on an earlier page.
    QVERIFY(t.indexOf(QStringLiteral("Item 300")) < t.indexOf(QStringLiteral("Net Total:")));
}

void TestInvoiceDocuments::rupeeSignPrints()
{
    // Open Sans has no rupee sign: it must come from the fallback face, in the text layer too.
    User user = shop();
    user.businessName = QStringLiteral("₹ Ten Store");
    const QByteArray pdf = renderInvoicePdf(orderOf({line(product(QStringLiteral("Tea ₹5"), 5), 1)}),
                                            *user.businessName, false, QStringLiteral("null"), QString(),
                                            QString(), QString(), OrderType::sale, QStringLiteral("5.00"),
                                            user);
    const QString path = keep(pdf, QStringLiteral("rupee.pdf"));
    const QString t = text(path);
    QVERIFY2(t.contains(QStringLiteral("₹ Ten Store")) && t.contains(QStringLiteral("Tea ₹5")),
             qPrintable(t));
    // Lists the fonts embedded in the file. Both faces must be present, showing that the fallback
    // face was really used for the sign.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QStringLiteral("OpenSans")) && fonts.contains(QStringLiteral("DejaVuSans")),
             qPrintable(fonts));

    // The same sign must also reach the text layer of the thermal bill, drawn through PdfUI rather
    // than the invoice renderer.
    const QString bill = keep(PdfUI::render(PdfUI::Roll::mm80, QDateTime::currentDateTime(), QString(),
                                            QStringLiteral("1"),
                                            orderOf({line(product(QStringLiteral("₹ Pack"), 5), 1)}),
                                            QStringLiteral("5.00"), QStringLiteral("5.00"), user),
                              QStringLiteral("rupee-bill.pdf"));
    QVERIFY(text(bill).contains(QStringLiteral("₹ Pack")));
}

void TestInvoiceDocuments::rollWidthAndLength_data()
{
    QTest::addColumn<PdfUI::Roll>("roll");
    QTest::addColumn<QString>("width");
    QTest::newRow("80 mm") << PdfUI::Roll::mm80 << "226.77";
    QTest::newRow("57 mm") << PdfUI::Roll::mm57 << "161.57";
}

void TestInvoiceDocuments::rollWidthAndLength()
{
    QFETCH(PdfUI::Roll, roll);
    QFETCH(QString, width);
    // Renders a bill with the given number of lines and returns its page height. It returns -1
    // unless there is exactly one page whose width is the roll's.
    auto height = [&](int count) {
        QList<OrderItemInput> lines;
        for (int i = 0; i < count; ++i)
            lines << line(product(QStringLiteral("Item %1").arg(i), 10), 1);
        const QStringList sizes = pageSizes(
            keep(PdfUI::render(roll, QDateTime::currentDateTime(), QString(), QStringLiteral("7"),
                               orderOf(lines), QStringLiteral("10.00"), QStringLiteral("10.00"), shop())));
        if (sizes.size() != 1 || !sizes.first().startsWith(width + QStringLiteral(" x ")))
            return -1.0;
        // The third space-separated field of "width x height" is the height; "226.77 x 500.5"
        // gives 500.5.
        return sizes.first().section(u' ', 2).toDouble();
    };
    const double five = height(5);
    const double fifty = height(50);
    QVERIFY2(five > 0 && fifty > 0, "one page of the roll's width");
    // Going from 5 to 50 lines must add more than 45 × 9 = 405 points. The roll grows as one long
    // page, with each extra line taking over 9 points.
    QVERIFY2(fifty > five + 45 * 9, qPrintable(QStringLiteral("%1 %2").arg(five).arg(fifty)));
}

void TestInvoiceDocuments::billGstinAndGstRow_data()
{
    QTest::addColumn<PdfUI::Roll>("roll");
    QTest::addColumn<bool>("taxed");
    QTest::addColumn<QString>("gstin");
    QTest::addColumn<bool>("printed");
    // The GSTIN is printed only when the items are taxed and the shop has a real GSTIN. A "null"
    // or empty GSTIN suppresses it, just as untaxed items do.
    QTest::newRow("80 taxed") << PdfUI::Roll::mm80 << true << "29abcde1234f1z5" << true;
    QTest::newRow("57 taxed") << PdfUI::Roll::mm57 << true << "29abcde1234f1z5" << true;
    QTest::newRow("80 untaxed") << PdfUI::Roll::mm80 << false << "29abcde1234f1z5" << false;
    QTest::newRow("57 untaxed") << PdfUI::Roll::mm57 << false << "29abcde1234f1z5" << false;
    QTest::newRow("80 gstin null") << PdfUI::Roll::mm80 << true << "null" << false;
    QTest::newRow("57 gstin empty") << PdfUI::Roll::mm57 << true << "" << false;
}

void TestInvoiceDocuments::billGstinAndGstRow()
{
    QFETCH(PdfUI::Roll, roll);
    QFETCH(bool, taxed);
    QFETCH(QString, gstin);
    QFETCH(bool, printed);
    User user = shop();
    user.GstIN = gstin;
    const Product p = taxed ? taxedProduct(QStringLiteral("Oil")) : product(QStringLiteral("Oil"), 118);
    const QString t = text(
        keep(PdfUI::render(roll, QDateTime::currentDateTime(), QStringLiteral("18.00"), QStringLiteral("7"),
                           orderOf({line(p, 1)}), QStringLiteral("100.00"), QStringLiteral("118.00"), user)));
    // The lower-case stored GSTIN must come out upper-cased.
    QCOMPARE(t.contains(QStringLiteral("GSTIN 29ABCDE1234F1Z5")), printed);
    // Case-insensitive, so when the GSTIN is not printed, no form of the word may appear anywhere
    // on the bill.
    QVERIFY(!t.contains(QStringLiteral("GSTIN"), Qt::CaseInsensitive) || printed);
    // The same "18.00" is passed on every row, so the lone "GST 18.00" line depends on the items
    // being taxed, not on that argument.
    QCOMPARE(
        t.contains(QRegularExpression(QStringLiteral("^GST 18.00$"), QRegularExpression::MultilineOption)),
        taxed);
    QVERIFY2(t.contains(QStringLiteral("Subtotal 100.00")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("Grand Total 118.00")));
    QVERIFY(t.contains(QStringLiteral("Thank You and see you again.")));
}

void TestInvoiceDocuments::billAddressAndItems()
{
    User user = shop();
    // A comma-separated string address. The bill prints its parts separately, up to a limit
    // checked below.
    user.address = Json("Shop 4, MG Road, Bengaluru, Karnataka, India");
    Order order = orderOf(
        {line(product(QStringLiteral("Tea"), 12.5), 2),
         line(product(QStringLiteral("Masala Chai With Cardamom And Ginger Extra Strong"), 33.333), 1.5)});
    const QDateTime time(QDate(2026, 12, 14), QTime(13, 5, 9));
    const QString t = text(keep(PdfUI::render(PdfUI::Roll::mm80, time, QString(), QStringLiteral("42"), order,
                                              QStringLiteral("58.33"), QStringLiteral("58.33"), user)));
    // The date prints as dd/MM/yy beside the number and the time as HH:mm. An item row reads
    // quantity, name, then unit price.
    for (const char *piece : {"Sharma Stores", "Shop 4", "MG Road", "Bengaluru", "Karnataka", "9876543210",
                              "Invoice No: 42 14/12/26", "13:05", "2.0 Tea 12.5"})
        QVERIFY2(t.contains(QString::fromUtf8(piece)), qPrintable(QString::fromUtf8(piece) + u'\n' + t));
    // The fifth comma-separated part of the address is left off the bill.
    QVERIFY2(!t.contains(QStringLiteral("India")), "only four address parts");
    // The long name wraps inside its cell; the unit price stays on the row's first line.
    QVERIFY2(t.contains(QRegularExpression(QStringLiteral("^1.5 Masala Chai.* 33.333$"),
                                           QRegularExpression::MultilineOption)),
             qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("Strong")));
}

void TestInvoiceDocuments::thermalNumbers_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<QString>("invoiceNum");
    QTest::addColumn<QString>("number");
    // Sales take the stored invoice number. When it is absent or "null", the third argument (42)
    // is used instead.
    QTest::newRow("new sale") << OrderType::sale << ""
                              << "42";
    QTest::newRow("sale invoice null") << OrderType::sale << "null"
                                       << "42";
    QTest::newRow("stored sale") << OrderType::sale << "17"
                                 << "17";
    // A purchase always prints the fourth argument (9), even with a stored invoice number.
    QTest::newRow("purchase") << OrderType::purchase << "17"
                              << "9";
    // A new sale return uses the fifth argument text unchanged, while a stored return keeps its
    // own number.
    QTest::newRow("new sale return") << OrderType::saleReturn << ""
                                     << "14122026130509";
    QTest::newRow("stored sale return") << OrderType::saleReturn << "01012026101010"
                                        << "01012026101010";
}

void TestInvoiceDocuments::thermalNumbers()
{
    QFETCH(OrderType, type);
    QFETCH(QString, invoiceNum);
    QFETCH(QString, number);
    Order order;
    if (!invoiceNum.isEmpty())
        order.invoiceNum = invoiceNum;
    // invoiceNum is set only when the row gives one, so the empty rows leave the order's default
    // in place.
    QCOMPARE(thermalBillNumber(type, order, 42, 9, QStringLiteral("14122026130509")), number);
}

void TestInvoiceDocuments::invoiceNumberLines_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<QString>("invoiceNum");
    QTest::addColumn<QString>("estimateNum");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("line");
    QTest::newRow("new sale") << OrderType::sale << ""
                              << "" << false << "Invoice No: 42";
    QTest::newRow("stored sale") << OrderType::sale << "17"
                                 << "" << false << "Invoice No: 17";
    QTest::newRow("purchase") << OrderType::purchase << "17"
                              << "" << false << "Invoice No: 9";
    // A convert flag with an estimate number of "null" still prints an estimate line with the last
    // argument (5).
    QTest::newRow("new estimate") << OrderType::estimate << ""
                                  << "null" << true << "Estimate No: 5";
    // A stored estimate number with the convert flag becomes an invoice line with the fourth
    // argument (42).
    QTest::newRow("converted estimate") << OrderType::estimate << ""
                                        << "3" << true << "Invoice No: 42";
    QTest::newRow("stored estimate") << OrderType::estimate << ""
                                     << "3" << false << "Estimate No: 3";
    // A sale return gets an empty line, whatever invoice number is stored.
    QTest::newRow("sale return") << OrderType::saleReturn << "17"
                                 << "" << false << "";
}

void TestInvoiceDocuments::invoiceNumberLines()
{
    QFETCH(OrderType, type);
    QFETCH(QString, invoiceNum);
    QFETCH(QString, estimateNum);
    QFETCH(bool, convert);
    QFETCH(QString, line);
    Order order;
    if (!invoiceNum.isEmpty())
        order.invoiceNum = invoiceNum;
    if (!estimateNum.isEmpty())
        order.estimateNum = estimateNum;
    // Arguments after the convert flag: 42, 9 and 5. Each row shows which type and stored state
    // selects each one.
    QCOMPARE(invoiceNumberLine(type, order, convert, 42, 9, 5), line);
}

void TestInvoiceDocuments::kotTicket_data()
{
    QTest::addColumn<PdfKotUI::Roll>("roll");
    QTest::addColumn<QString>("width");
    QTest::newRow("80 mm") << PdfKotUI::Roll::mm80 << "226.77";
    QTest::newRow("57 mm") << PdfKotUI::Roll::mm57 << "161.57";
}

void TestInvoiceDocuments::kotTicket()
{
    QFETCH(PdfKotUI::Roll, roll);
    QFETCH(QString, width);
    // KOT lines are JSON objects with name and qty. A whole quantity prints as "2", unlike the
    // invoice's "2.0".
    const QList<Json> lines = {Json::parse(R"({"name":"Coffee","qty":2})"),
                               Json::parse(R"({"name":"Cake","qty":1.5})")};
    const QString path = keep(PdfKotUI::render(roll, QDateTime(QDate(2026, 12, 14), QTime(13, 5, 9)),
                                               {QStringLiteral("Item"), QStringLiteral("Qty")}, lines,
                                               QStringLiteral("5"), shop()));
    const QStringList sizes = pageSizes(path);
    QCOMPARE(sizes.size(), 1);
    QVERIFY2(sizes.first().startsWith(width + QStringLiteral(" x ")), qPrintable(sizes.first()));
    const QString t = text(path);
    // The KOT prints its date as "Dec 14, 2026" and its time in 12-hour form with seconds, so
    // 13:05:09 reads 01:05:09 PM.
    for (const char *piece : {"KOT", "Sharma Stores", "Dec 14, 2026", "01:05:09 PM", "Table No: 5",
                              "Item Qty", "Coffee 2", "Cake 1.5"})
        QVERIFY2(t.contains(QString::fromUtf8(piece)), qPrintable(QString::fromUtf8(piece) + u'\n' + t));
}

void TestInvoiceDocuments::kotShortListGap()
{
    // Three lines or fewer end with a 30-point gap: a fourth row is shorter than that gap.
    auto height = [&](int count) {
        QList<Json> lines;
        for (int i = 0; i < count; ++i)
            lines << Json{{"name", "Tea"}, {"qty", 1}};
        const QStringList sizes = pageSizes(keep(
            PdfKotUI::render(PdfKotUI::Roll::mm80, QDateTime::currentDateTime(),
                             {QStringLiteral("Item"), QStringLiteral("Qty")}, lines, QString(), User())));
        return sizes.size() == 1 ? sizes.first().section(u' ', 2).toDouble() : -1.0;
    };
    // A ticket with no lines gives the base height that the row height below is measured from.
    const double none = height(0), three = height(3), four = height(4);
    QVERIFY(none > 0);
    // The average height of one row. If a row were 20 points, the fourth row would make the page
    // 10 points shorter than with three rows.
    const double row = (three - none) / 3;
    QVERIFY2(row > 10 && row < 30, qPrintable(QString::number(row)));
    // A fourth row adds one row height but drops the 30-point gap. The tolerance of 0.02 points
    // allows for rounding in the reported size.
    QVERIFY2(qAbs(four - (three + row - 30)) < 0.02,
             qPrintable(QStringLiteral("%1 %2").arg(three).arg(four)));
    // An empty table number prints the label alone.
    QVERIFY(
        text(keep(PdfKotUI::render(PdfKotUI::Roll::mm57, QDateTime::currentDateTime(),
                                   {QStringLiteral("Item"), QStringLiteral("Qty")}, {}, QString(), User())))
            .contains(
                QRegularExpression(QStringLiteral("^Table No:$"), QRegularExpression::MultilineOption)));
}

void TestInvoiceDocuments::documentsReplaceAndOpen()
{
    const Order order = orderOf({line(product(QStringLiteral("Tea"), 10), 1)});
    // generatePdf writes into the documents folder under a fixed file name and returns that path.
    const QString invoice = generatePdf(order, QString(), false, QStringLiteral("null"), QString(), QString(),
                                        QString(), OrderType::sale, QStringLiteral("10.00"), shop());
    QCOMPARE(invoice, platform::documentsFolder() + QStringLiteral("/Invoice.pdf"));
    QCOMPARE(pageSizes(invoice), QStringList{QStringLiteral("595.28 x 841.89")});

    // A bill printed next replaces the invoice in the same file.
    const QString bill = PdfUI::generate57mmPdf(QDateTime::currentDateTime(), QString(), QStringLiteral("1"),
                                                order, QStringLiteral("10.00"), QStringLiteral("10.00"),
                                                shop());
    // The 57 mm bill uses the same file name as the invoice, so it overwrites the invoice and
    // returns the same path.
    QCOMPARE(bill, invoice);
    QVERIFY(pageSizes(bill).value(0).startsWith(QStringLiteral("161.57 x ")));

    const QString kot = PdfKotUI::generate80mmKot(QDateTime::currentDateTime(),
                                                  {QStringLiteral("Item"), QStringLiteral("Qty")}, {},
                                                  QStringLiteral("2"), shop());
    QCOMPARE(kot, platform::documentsFolder() + QStringLiteral("/KOT.pdf"));
    // Each generator asked the opener to open its file once, in call order, so the shared path
    // appears twice.
    QCOMPARE(opener.opened, (QStringList{invoice, invoice, kot}));

    // The documents folder cannot be made: no file, nothing opened, and the caller is told.
    const QString folder = platform::documentsFolder();
    // Replacing the folder with a plain file of the same name makes creating the folder fail.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    opener.opened.clear();
    // The failed bill must log a warning starting with this text. ignoreMessage makes the test
    // fail if it is not emitted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The bill was not made")));
    QVERIFY(PdfUI::generate80mmPdf(QDateTime::currentDateTime(), QString(), QStringLiteral("1"), order,
                                   QStringLiteral("10.00"), QStringLiteral("10.00"), shop())
                .isEmpty());
    QVERIFY(opener.opened.isEmpty());
    // Removing the blocker lets the next test create the documents folder again.
    QVERIFY(QFile::remove(folder));
}

// Invoices and exports are written where a desktop user looks for them: the documents folder the desktop
// names, in a folder of the product's name, not a hidden application folder.
void TestInvoiceDocuments::documentsGoToTheUsersDocumentsFolder()
{
    // Computed from the documents location of the temporary home plus a fixed subfolder,
    // independently of platform::documentsFolder, so the two can be compared.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                           + QStringLiteral("/Vantrel");
    // Holds only because initTestCase pointed HOME at the temporary home.
    QVERIFY2(folder.startsWith(home.path() + u'/'), qPrintable(folder));
    QCOMPARE(platform::documentsFolder(), folder);

    const Order order = orderOf({line(product(QStringLiteral("Tea"), 10), 1)});
    const QString invoice = generatePdf(order, QString(), false, QStringLiteral("null"), QString(), QString(),
                                        QString(), OrderType::sale, QStringLiteral("10.00"), shop());
    QCOMPARE(invoice, folder + QStringLiteral("/Invoice.pdf"));
    QCOMPARE(pageSizes(invoice), QStringList{QStringLiteral("595.28 x 841.89")});

    QString error;
    // The stock export writes to the same folder and reports its failure through the error string.
    const QString stock = report::STOCKExcelReport({product(QStringLiteral("Tea"), 10)}, &error);
    QVERIFY2(!stock.isEmpty(), qPrintable(error));
    QCOMPARE(QFileInfo(stock).absolutePath(), folder);
    QVERIFY(QFileInfo(stock).size() > 0);
    // Only the invoice was opened. The export is written without being handed to the opener, and
    // cleanup cleared the earlier tests' record.
    QCOMPARE(opener.opened, QStringList{invoice});
}

// Creates the application object Qt Test needs and runs every private slot in declaration order.
// That order lets the blocker removal before it serve the last test.
QTEST_MAIN(TestInvoiceDocuments)
#include "tst_invoice_documents.moc"
