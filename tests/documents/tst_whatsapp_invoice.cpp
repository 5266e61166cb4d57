// The WhatsApp invoice address: fixed pieces as written, every inserted value encoded.
#include "records.h"

#include "widgets/whatsapp_invoice.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace {

// One order line from a product record that carries only a name and a price; the quantity may be
// fractional and prints with one decimal.
OrderItemInput line(const QString &name, double price, double quantity)
{
    return lineOf(ProductRecord(name).price(price), quantity);
}

// The shop's own user record; the invoice prints its business name on the "Customer Name" row,
// then its email and its number.
User shop()
{
    User u;
    u.businessName = QStringLiteral("Sharma Stores");
    u.email = QStringLiteral("shop@example.in");
    u.phoneNumber = 9876543210;
    return u;
}

// The message text as the chat shows it.
QString decodedText(const QString &address)
{
    // StrictMode makes fromEncoded refuse stray characters and broken percent escapes, so an
    // address that is not fully encoded comes back invalid and yields the marker.
    const QUrl url = QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
    const QUrlQuery query(url);
    // An unencoded "&" inside the text would split the query into more than one item, so the count
    // check catches it.
    if (!url.isValid() || query.queryItems().size() != 1)
        return QStringLiteral("<not one text value>");
    // FullyDecoded turns every escape back into its character, giving the newlines, tabs and rupee
    // sign the chat would show.
    return query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
}

} // namespace

class TestWhatsappInvoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleOrder();
    void valuesAreEncoded();
    void payments_data();
    void payments();
    void computedAmounts_data();
    void computedAmounts();
    void number_data();
    void number();
};

void TestWhatsappInvoice::exampleOrder()
{
    const QList<Json> payments = {Json{{"mode", "Cash"}, {"amount", 100.0}},
                                  Json{{"mode", "UPI"}, {"amount", 200.0}}};
    // The last argument replaces the default base address, and the typed digits follow it with 91
    // put in front.
    const QString address = whatsappInvoiceAddress(
        QStringLiteral("9876543210"), shop(), payments, QStringLiteral("254.24"), QStringLiteral("45.76"),
        QStringLiteral("5.00"),
        {line(QStringLiteral("Tomato"), 150, 2.0), line(QStringLiteral("Rice"), 0.5, 1)}, QDate(2025, 3, 5),
        QStringLiteral("https://chat.example/"));

    // Written out piece by piece as the shop's customer receives the message, with the values encoded.
    const QString rule = "%0A------------------------------------";
    // A newline, a row of equals signs and another newline: the frame above and below the
    // spaced-out INVOICE title.
    const QString equals = "%0A%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%0A";
    // Item rows put tabs between the four columns. A name longer than four characters shows its
    // first four on the row and the rest on the next line after three tabs, as "Toma" then "to";
    // "Rice" fits. Line totals are price times quantity, 150 x 2.0 = 300.0 and 0.5 x 1 = 0.5. The
    // grand total is subtotal plus GST, 254.24 + 45.76 = 300.0. Payments are joined as "mode :
    // amount" with ", ".
    const QString expected =
        "https://chat.example/919876543210?text=" + equals
        + "%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20INVOICE" + equals
        + "Date%3A%20" + "05%20March%202025" + "%0ACustomer%20Name%3A%20" + "Sharma%20Stores"
        + "%0AEmail%3A%20" + "shop%40example.in" + "%0AMobile%20Number%3A%20" + "9876543210" + rule
        + "%0A%20%20%20%20%20ITEM%20%20%20%20%20QTY%20%20%20%20%20PRICE%20%20%20%20%20TOTAL" + rule
        + "%0A%09%09%09" + "Toma" + "%09%09%20%09%09%09" + "2.0" + "%09%09%09%09%09%09" + "150.0"
        + "%09%09%09%09%09%09%09" + "300.0" + "%0A%09%09%09" + "to" + "%0A%09%09%09" + "Rice"
        + "%09%09%20%09%09%09" + "1.0" + "%09%09%09%09%09%09" + "0.5" + "%09%09%09%09%09%09%09" + "0.5" + rule
        + "%0ASubtotal%3A%20%E2%82%B9%20" + "254.24" + "%0AGST%20Charges%3A%20%E2%82%B9%20" + "45.76"
        + "%0ADiscount%3A%20%E2%82%B9%20" + "5.00" + "%0AGrand%20Total%3A%20%E2%82%B9%20" + "300.0" + rule
        + "%0A%20%20%20%20%20%20%20%20%20%20%20%20%20%20PAYMENT%20DETAILS" + rule
        + "%0APayment%20Method%3A%20" + "Cash%20%3A%20100.0%2C%20UPI%20%3A%20200.0" + rule
        + "%0AThank%20you%20for%20your%20business%21%0A";
    // Comparing the whole string pins every fixed piece and every escape at once; the decoded
    // check below shows the rupee sign coming back.
    QCOMPARE(address, expected);
    QVERIFY(decodedText(address).contains(QStringLiteral("Grand Total: ₹ 300.0\n")));
}

void TestWhatsappInvoice::valuesAreEncoded()
{
    // "&", "#" and "+" in a shop or product name stay inside the text value.
    User user = shop();
    // Characters that carry meaning inside a query ("+", "#", "&") together with blanks.
    user.businessName = QStringLiteral("A+B #1 & Co");
    // Email and number both missing; the invoice writes "null" for each.
    user.email.reset();
    user.phoneNumber.reset();
    // No base argument, so the default wa.me address is used; payments given as std::nullopt print
    // as "null".
    const QString address = whatsappInvoiceAddress(
        QStringLiteral("9876543210"), user, std::nullopt, QStringLiteral("10.00"), QStringLiteral("0.00"),
        QStringLiteral("0.00"),
        {line(QStringLiteral("Salt & Pepper"), 10, 1), line(QStringLiteral("🍅🍅🍅🍅🍅"), 20, 1)},
        QDate(2025, 3, 5));
    QVERIFY(address.startsWith(QStringLiteral("https://wa.me/919876543210?text=")));
    // The product name is cut after four characters, "Salt", and the rest, " & Pepper", goes on
    // the next line with its leading blank kept.
    QVERIFY2(address.contains(QStringLiteral("%0A%09%09%09Salt%09")), qPrintable(address));
    QVERIFY(address.contains(QStringLiteral("%0A%09%09%09%20%26%20Pepper")));
    // "+" becomes %2B, "#" %23 and "&" %26, so none of them ends the text value or changes its
    // meaning.
    QVERIFY(address.contains(QStringLiteral("A%2BB%20%231%20%26%20Co")));
    // Every character must lie between 0x21 and 0x7e: no raw blank, control character, emoji or
    // rupee sign may remain in the address.
    for (QChar c : address)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, "plain ASCII");

    const QString text = decodedText(address);
    QVERIFY2(text.contains(QStringLiteral("\nCustomer Name: A+B #1 & Co\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\n\t\t\tSalt\t\t \t\t\t1.0")));
    QVERIFY(text.contains(QStringLiteral("\n\t\t\t & Pepper\n")));
    // Four characters are four code points, whatever their UTF-16 length.
    QVERIFY(text.contains(QStringLiteral("\n\t\t\t🍅🍅🍅🍅\t\t \t\t\t1.0")));
    // The fifth tomato, one code point made of two UTF-16 units, is the remainder on its own line.
    QVERIFY(text.contains(QStringLiteral("\n\t\t\t🍅\n")));
    QVERIFY(text.contains(QStringLiteral("\nEmail: null\nMobile Number: null\n")));
    QVERIFY(text.contains(QStringLiteral("\nPayment Method: null\n")));
}

void TestWhatsappInvoice::payments_data()
{
    // Each row's JSON list becomes the payment entries; "shown" is the text expected between
    // "Payment Method: " and the newline.
    QTest::addColumn<QString>("entries"); // JSON list
    QTest::addColumn<QString>("shown");
    QTest::newRow("one") << R"([{"mode":"Cash","amount":118.0}])"
                         << "Cash : 118.0";
    // The string "0" prints as 0 and the whole number 50 as 50, while 118.0 keeps its decimal:
    // each amount is written as its JSON value reads.
    QTest::newRow("blank row amount") << R"([{"mode":"UPI","amount":"0"},{"mode":"Cash","amount":50}])"
                                      << "UPI : 0, Cash : 50";
    // A missing mode prints N/A; a missing amount leaves nothing after the colon.
    QTest::newRow("no mode, no amount") << R"([{"amount":10.5},{"mode":"Credit"}])"
                                        << "N/A : 10.5, Credit : ";
    // An empty list still prints the row, with nothing after the label.
    QTest::newRow("empty list") << "[]"
                                << "";
}

void TestWhatsappInvoice::payments()
{
    QFETCH(QString, entries);
    QFETCH(QString, shown);
    QList<Json> list;
    for (const Json &e : Json::parse(entries.toStdString()))
        list << e;
    const QString text = decodedText(whatsappInvoiceAddress(QStringLiteral("9876543210"), shop(), list,
                                                            QStringLiteral("1.00"), QStringLiteral("0.18"),
                                                            QStringLiteral("0.00"), {}, QDate(2025, 3, 5)));
    QVERIFY2(text.contains(QStringLiteral("\nPayment Method: ") + shown + u'\n'), qPrintable(text));
    // No items are passed, yet the grand total is 1.00 + 0.18 = 1.18, taken from the given
    // subtotal and GST text.
    QVERIFY(text.contains(QStringLiteral("\nGrand Total: ₹ 1.18\n")));
}

// The line total and the grand total are computed: rounded to the paisa, still in number text.
void TestWhatsappInvoice::computedAmounts_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("subTotal");
    QTest::addColumn<QString>("taxGst");
    QTest::addColumn<QString>("lineTotal");
    QTest::addColumn<QString>("grandTotal");
    // In double arithmetic 12.3 x 3 and 10.1 x 3 are not exactly 36.9 and 30.3; rounding to two
    // decimals brings them back, and the text shows one decimal.
    QTest::newRow("12.3 x 3") << 12.3 << 3.0 << "36.90"
                              << "0.00"
                              << "36.9"
                              << "36.9";
    QTest::newRow("10.1 x 3") << 10.1 << 3.0 << "30.30"
                              << "0.00"
                              << "30.3"
                              << "30.3";
    // A single unit at 118.12, where the grand total 100.10 + 18.02 = 118.12 again holds only
    // after rounding.
    QTest::newRow("100.10 + 18.02") << 118.12 << 1.0 << "100.10"
                                    << "18.02"
                                    << "118.12"
                                    << "118.12";
    // 59 x 2 = 118 and 100.00 + 18.00 = 118 both print as "118.0", keeping one decimal on a whole
    // value.
    QTest::newRow("whole values") << 59.0 << 2.0 << "100.00"
                                  << "18.00"
                                  << "118.0"
                                  << "118.0";
}

void TestWhatsappInvoice::computedAmounts()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(QString, subTotal);
    QFETCH(QString, taxGst);
    QFETCH(QString, lineTotal);
    QFETCH(QString, grandTotal);
    const QString text = decodedText(whatsappInvoiceAddress(
        QStringLiteral("9876543210"), shop(), std::nullopt, subTotal, taxGst, QStringLiteral("0.00"),
        {line(QStringLiteral("Ghee"), price, quantity)}, QDate(2025, 3, 5)));
    // The line total is the last cell of its row, after a tab and before the newline.
    QVERIFY2(text.contains(u'\t' + lineTotal + u'\n'), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\nGrand Total: ₹ ") + grandTotal + u'\n'), qPrintable(text));
}

void TestWhatsappInvoice::number_data()
{
    QTest::addColumn<QString>("typed");
    // An empty expected value means whatsappNumber returned nothing, read here through value_or.
    QTest::addColumn<QString>("number"); // empty: refused
    QTest::newRow("ten digits") << "9876543210"
                                << "9876543210";
    // Blanks at either end are trimmed before the check.
    QTest::newRow("blanks around") << "  9876543210 "
                                   << "9876543210";
    // After trimming, anything but exactly ten ASCII digits is refused: too short, too long, a
    // leading "+" or "-", an inner blank, or digits of another script.
    QTest::newRow("nine") << "987654321"
                          << "";
    QTest::newRow("eleven") << "98765432100"
                            << "";
    QTest::newRow("country code") << "+919876543"
                                  << "";
    QTest::newRow("inner blank") << "98765 4321"
                                 << "";
    QTest::newRow("sign") << "-987654321"
                          << "";
    QTest::newRow("other digits") << QString::fromUtf8("٩٨٧٦٥٤٣٢١٠") << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestWhatsappInvoice::number()
{
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QCOMPARE(whatsappNumber(typed).value_or(QString()), number);
}

QTEST_MAIN(TestWhatsappInvoice)
#include "tst_whatsapp_invoice.moc"
