/*
 * Tests how order records are read from JSON replies and written back as request bodies.
 * Order::fromMap and Order::fromMapForParty turn a reply into an Order, OrderItemInput::fromMap
 * reads one line, and the to...Map methods build the sale, purchase, sale-return and copy bodies.
 * The summary helper flattens an order into one "|"-joined text, so each data row can check a
 * whole order with a single string. Copy bodies are also read back through fromMap to check the
 * round trip. The last test checks the defaults of the page-argument structs and orderTypeText.
 */
#include "models/input/order_item_input.h"
#include "models/order.h"
#include "models/route_args.h"

#include <QTest>

// Passes the bytes to Json::parse as a std::string; every reply and template in this file goes
// through here.
static Json parse(const QByteArray &text) { return Json::parse(text.toStdString()); }

static QString opt(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }

// The fields of an order but its creation time and lines, joined by "|".
static QString summary(const Order &o)
{
    // Each payment is written with wire::dump, so the expected rows show the payments as compact
    // JSON: a numeric amount stays a number and "0" stays a text.
    QStringList payments;
    for (const Json &p : o.modeOfPayment.value_or(QList<Json>()))
        payments << QString::fromStdString(wire::dump(p));
    // The field order is orderReady, kotId, objectId (the reply's "_id"), id, party, user,
    // invoiceNum, estimateNum, total, the four bill-to texts, tableNo, payments and the line
    // count. Every expected string in the data rows follows this order.
    return QStringList{o.orderReady ? (*o.orderReady ? "true" : "false") : "<none>",
                       opt(o.kotId),
                       opt(o.objectId),
                       opt(o.id),
                       o.party ? "party " + opt(o.party->id) + " " + opt(o.party->name) : "<no party>",
                       o.user
                           ? "user " + opt(o.user->id) + " " + opt(o.user->taxFile) + " " + opt(o.user->email)
                           : "<no user>",
                       opt(o.invoiceNum),
                       opt(o.estimateNum),
                       opt(o.total),
                       opt(o.businessName),
                       opt(o.businessAddress),
                       opt(o.reciverName),
                       opt(o.gst),
                       opt(o.tableNo),
                       o.modeOfPayment ? "[" + payments.join(u',') + "]" : "<none>",
                       QString::number(o.orderItems.size())}
        .join(u'|');
}

// Each private slot is a test. QtTest runs a slot's _data function first and then runs the slot
// once per row, and QFETCH reads that row's columns.
class TestOrderRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderFromMap_data();
    void orderFromMap();
    void orderFromMapFails_data();
    void orderFromMapFails();
    void ledgerEntryFromMapForParty_data();
    void ledgerEntryFromMapForParty();

    void lineFromMap();
    void lineFromMapFails_data();
    void lineFromMapFails();
    void lineBodies_data();
    void lineBodies();

    void pendingBillBody_data();
    void pendingBillBody();
    void copyReadsBack();

    void routeArguments();
};

// Kept below the class: moc misreads a multi-line raw string ahead of it.
static const QByteArray kProductWithGst = R"({"_id":"i1","name":"Tea","sellingPrice":105,"quantity":10,
    "purchasePrice":90,"createdAt":"2024-03-05T14:07:09.120Z","__v":0,"GSTRate":"5","saleCGST":"2.50",
    "saleSGST":"2.50","saleIGST":"5.00","baseSellingPrice":"100.00","purchaseCGST":"2.14","purchaseSGST":"2.14",
    "purchaseIGST":"4.29","basePurchasePrice":"85.71","sellerName":"Acme","expiryDate":"2025-06-30"})";
// A product with none of the GST, base-price or seller fields; the line bodies send its GST texts
// as "0".
static const QByteArray kProductWithoutGst = R"({"_id":"i2","name":"Bun","sellingPrice":20,"quantity":5,
    "purchasePrice":15,"createdAt":"2024-03-05T14:07:09.120Z"})";

// QByteArray::replace swaps every "PRODUCT" placeholder for the product JSON, which keeps the line
// and order templates short.
static QByteArray withProduct(const char *line, const QByteArray &product)
{
    return QByteArray(line).replace("PRODUCT", product);
}

void TestOrderRecords::orderFromMap_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("createdAt"); // "now" for the time of reading

    QTest::newRow("stored sale")
        << withProduct(R"({"_id":"o1","id":"x","kotId":"k1","orderReady":true,
               "orderItems":[{"price":105,"quantity":2,"product":PRODUCT,"discountAmt":"0"}],
               "modeOfPayment":[{"mode":"Cash","amount":105},{"mode":"UPI","amount":"0"}],
               "party":{"_id":"p1","name":"Ravi","createdAt":"2024-03-05T10:00:00.000Z"},
               "user":{"_id":"u1","taxFile":"quarterly","email":"shop@example.in"},
               "invoiceNum":"12","estimateNum":7,"createdAt":"2024-03-05T14:07:09.120Z","total":210,
               "businessName":"B","businessAddress":"A","reciverName":"R","gst":"G","tableNo":5})",
                       kProductWithGst)
        << R"(true|k1|o1|x|party p1 Ravi|user u1 quarterly <none>|12|7|210|B|A|R|G|5|)"
           R"([{"mode":"Cash","amount":105},{"mode":"UPI","amount":"0"}]|1)"
        << "2024-03-05 14:07:09.120Z";
    // Missing fields give orderReady false, and "null" texts for kotId, objectId, estimateNum,
    // total and tableNo. The bill-to texts become empty, payments an empty list, and createdAt the
    // time of reading.
    QTest::newRow("absent values: null texts, empty bill-to, time of reading")
        << QByteArray(R"({"orderItems":[]})")
        << "false|null|null|<none>|<no party>|<no user>|<none>|null|null|||||null|[]|0"
        << "now";
    // A createdAt of "null" counts as missing rather than failing, and a null payment list reads
    // as an empty one.
    QTest::newRow("creation time as the text null")
        << QByteArray(R"({"orderItems":[],"createdAt":"null","modeOfPayment":null})")
        << "false|null|null|<none>|<no party>|<no user>|<none>|null|null|||||null|[]|0"
        << "now";
    // A party or user given only as an id text is dropped without an error; tableNo "-1" and total
    // "99.5" are kept as texts.
    QTest::newRow("party as an id text and user as an id text: neither kept")
        << QByteArray(R"({"orderItems":[],"party":"p1","user":"u1","tableNo":"-1","total":"99.5"})")
        << "false|null|null|<none>|<no party>|<no user>|<none>|null|99.5|||||-1|[]|0"
        << "now";
}

// Checks the summary, then requires a creation time in every case: within the reading window for
// "now" rows, otherwise equal to the expected local-time text.
void TestOrderRecords::orderFromMap()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    QFETCH(QString, createdAt);
    // Taken before reading, so a creation time defaulted during fromMap cannot fall before it.
    const QDateTime before = QDateTime::currentDateTime();
    const Order o = Order::fromMap(parse(reply));
    QCOMPARE(summary(o), expected);
    QVERIFY(o.createdAt);
    if (createdAt == "now") {
        // One millisecond of slack is allowed on either side of the window.
        QVERIFY(*o.createdAt >= before.addMSecs(-1));
        QVERIFY(*o.createdAt <= QDateTime::currentDateTime().addMSecs(1));
        // A defaulted creation time must be in local time, not UTC.
        QCOMPARE(o.createdAt->timeSpec(), Qt::LocalTime);
    } else {
        QCOMPARE(wire::localTimeText(*o.createdAt), createdAt);
    }
}

// Each row has a field of the wrong kind, a missing line list, or a reply that is not an object.
// An invoiceNum given as a number fails, though a numeric estimateNum passes in the stored-sale
// row, and a party object must carry a creation time.
void TestOrderRecords::orderFromMapFails_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no lines") << QByteArray(R"({"_id":"o1"})");
    QTest::newRow("lines no list") << QByteArray(R"({"orderItems":{}})");
    QTest::newRow("line no object") << QByteArray(R"({"orderItems":["i1"]})");
    QTest::newRow("line without price") << QByteArray(R"({"orderItems":[{"quantity":1}]})");
    QTest::newRow("invoice number as a number") << QByteArray(R"({"orderItems":[],"invoiceNum":42})");
    QTest::newRow("id no text") << QByteArray(R"({"orderItems":[],"id":5})");
    QTest::newRow("bill-to name no text") << QByteArray(R"({"orderItems":[],"businessName":false})");
    QTest::newRow("creation time no date") << QByteArray(R"({"orderItems":[],"createdAt":"today"})");
    QTest::newRow("creation time a number") << QByteArray(R"({"orderItems":[],"createdAt":1709647629})");
    QTest::newRow("ready flag as text") << QByteArray(R"({"orderItems":[],"orderReady":"true"})");
    QTest::newRow("payments no list") << QByteArray(R"({"orderItems":[],"modeOfPayment":"Cash"})");
    QTest::newRow("payment no object") << QByteArray(R"({"orderItems":[],"modeOfPayment":["Cash"]})");
    QTest::newRow("party without creation time") << QByteArray(R"({"orderItems":[],"party":{"_id":"p1"}})");
    QTest::newRow("user with a numeric id") << QByteArray(R"({"orderItems":[],"user":{"_id":1}})");
    QTest::newRow("no object") << QByteArray(R"([])");
}

// The row passes only if reading throws ReadError.
void TestOrderRecords::orderFromMapFails()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReadError, Order::fromMap(parse(reply)));
}

// fromMapForParty reads differently from fromMap. The order's own "_id" becomes the party's id,
// with no name. tableNo is always "-1", and kotId, invoiceNum, estimateNum and the bill-to texts
// are ignored and stay absent.
void TestOrderRecords::ledgerEntryFromMapForParty_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected"); // "<error>" when the read fails
    QTest::newRow("entry: its own id makes the party, no table")
        << QByteArray(
               R"({"_id":"o1","id":"x","orderItems":[],"total":500,"createdAt":"2024-03-05T14:07:09.120Z",
                          "kotId":"k","tableNo":"7","invoiceNum":"12","estimateNum":"3","businessName":"B",
                          "user":{"_id":"u1","taxFile":"monthly"},"orderReady":true})")
        << "true|<none>|o1|x|party o1 <none>|user u1 monthly "
           "<none>|<none>|<none>|500|<none>|<none>|<none>|<none>|"
           "-1|[]|0";
    // Without "_id" there is no party and objectId is "null"; payments are still kept.
    QTest::newRow("entry without id or time")
        << QByteArray(R"({"orderItems":[],"modeOfPayment":[{"mode":"Cash","amount":5}]})")
        << R"(false|<none>|null|<none>|<no party>|<no user>|<none>|<none>|null|<none>|<none>|<none>|<none>|-1|)"
           R"([{"mode":"Cash","amount":5}]|0)";
    // A numeric "_id" fails, since the party id must be a text.
    QTest::newRow("numeric id fails the party") << QByteArray(R"({"_id":5,"orderItems":[]})") << "<error>";
    QTest::newRow("no lines fails") << QByteArray(R"({"_id":"o1"})") << "<error>";
}

// A ReadError becomes the text "<error>", so passing rows and failing rows share one comparison.
void TestOrderRecords::ledgerEntryFromMapForParty()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    const QDateTime before = QDateTime::currentDateTime();
    QString got;
    try {
        const Order o = Order::fromMapForParty(parse(reply));
        got = summary(o);
        QVERIFY(o.createdAt);
        // The creation time is checked against the window only when the reply has no "createdAt".
        if (!parse(reply).contains("createdAt"))
            QVERIFY(*o.createdAt >= before.addMSecs(-1));
    } catch (const ReadError &) {
        got = QStringLiteral("<error>");
    }
    QCOMPARE(got, expected);
}

// A price given as the text "105.5" reads as a number, and a numeric saleSGST 2.5 is kept as the
// text "2.5". The other GST texts are kept as given.
void TestOrderRecords::lineFromMap()
{
    const OrderItemInput line = OrderItemInput::fromMap(parse(withProduct(
        R"({"price":"105.5","quantity":2.5,"product":PRODUCT,"saleCGST":"2.50","saleSGST":2.5,
            "baseSellingPrice":"100.00","saleIGST":"5.00","discountAmt":"5.00","originalbaseSellingPrice":"105.0"})",
        kProductWithGst)));
    QCOMPARE(line.price, 105.5);
    QCOMPARE(line.quantity, 2.5);
    QVERIFY(line.product);
    QCOMPARE(opt(line.product->name), "Tea");
    QCOMPARE(opt(line.saleCGST), "2.50");
    QCOMPARE(opt(line.saleSGST), "2.5");
    QCOMPARE(opt(line.baseSellingPrice), "100.00");
    QCOMPARE(opt(line.saleIGST), "5.00");
    QCOMPARE(line.discountAmt, "5.00");

    // A bare line: a missing quantity reads as 0, a product given as an id text leaves no product,
    // and a missing GST text or discount becomes "null".
    const OrderItemInput bare = OrderItemInput::fromMap(parse(R"({"price":0,"product":"i1"})"));
    QCOMPARE(bare.quantity, 0.0);
    QVERIFY(!bare.product);
    QCOMPARE(opt(bare.saleCGST), "null");
    QCOMPARE(opt(bare.baseSellingPrice), "null");
    QCOMPARE(bare.discountAmt, "null");
}

// The price must be present and numeric, and the text "null" fails. A quantity given as text fails
// even though a price given as text passes. A product object with only a name cannot be read.
void TestOrderRecords::lineFromMapFails_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no price") << QByteArray(R"({"quantity":1})");
    QTest::newRow("price no number") << QByteArray(R"({"price":"abc"})");
    QTest::newRow("price the text null") << QByteArray(R"({"price":"null"})");
    QTest::newRow("quantity as text") << QByteArray(R"({"price":1,"quantity":"2"})");
    QTest::newRow("product unreadable") << QByteArray(R"({"price":1,"product":{"name":"Tea"}})");
}

// Passes only if reading the line throws ReadError.
void TestOrderRecords::lineFromMapFails()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReadError, OrderItemInput::fromMap(parse(reply)));
}

// When a product object is present, the sale body takes price and GST texts from the product, not
// the line. originalbaseSellingPrice is the base selling price plus the discount: 100.00 + 5 gives
// 105.0.
void TestOrderRecords::lineBodies_data()
{
    QTest::addColumn<QByteArray>("line"); // read with OrderItemInput::fromMap
    QTest::addColumn<QByteArray>("sale");
    QTest::addColumn<QByteArray>("purchase");
    QTest::addColumn<QByteArray>("saleReturn");
    // The same fixed "_id" appears in every sale-return body, whatever the line.
    const QByteArray returnId = R"("_id":"657442744ee866a10928da95")";

    QTest::newRow("GST product, discount added to the base")
        << withProduct(R"({"price":0,"quantity":2,"product":PRODUCT,"discountAmt":"5"})", kProductWithGst)
        << QByteArray(R"({"price":105.0,"quantity":2.0,"product":"i1","saleCGST":"2.50","saleSGST":"2.50",)"
                      R"("baseSellingPrice":"100.00","saleIGST":"5.00","discountAmt":"5",)"
                      R"("originalbaseSellingPrice":"105.0"})")
        << QByteArray(R"({"price":90.0,"discount":0,"quantity":2.0,"product":"i1"})")
        << R"({"price":105.0,"quantity":2.0,"product":"i1",)" + returnId + "}";
    QTest::newRow("product without GST: zeros, base counts 0")
        << withProduct(R"({"price":0,"quantity":1.5,"product":PRODUCT,"discountAmt":"0"})",
                       kProductWithoutGst)
        << QByteArray(
               R"({"price":20.0,"quantity":1.5,"product":"i2","saleCGST":"0","saleSGST":"0",)"
               R"("baseSellingPrice":"0","saleIGST":"0","discountAmt":"0","originalbaseSellingPrice":"0.0"})")
        << QByteArray(R"({"price":15.0,"discount":0,"quantity":1.5,"product":"i2"})")
        << R"({"price":20.0,"quantity":1.5,"product":"i2",)" + returnId + "}";
    // A missing discount reads as "null" but is sent as "0", giving 100.00 + 0 = 100.0.
    QTest::newRow("discount read as null counts 0 and is sent as 0")
        << withProduct(R"({"price":105,"quantity":1,"product":PRODUCT})", kProductWithGst)
        << QByteArray(R"({"price":105.0,"quantity":1.0,"product":"i1","saleCGST":"2.50","saleSGST":"2.50",)"
                      R"("baseSellingPrice":"100.00","saleIGST":"5.00","discountAmt":"0",)"
                      R"("originalbaseSellingPrice":"100.0"})")
        << QByteArray(R"({"price":90.0,"discount":0,"quantity":1.0,"product":"i1"})")
        << R"({"price":105.0,"quantity":1.0,"product":"i1",)" + returnId + "}";
    // The line's saleCGST 9.99 and base 1.00 are ignored in favour of the product's texts; 100.00
    // + 12.50 gives 112.5.
    QTest::newRow("the line's own price and GST texts are not sent")
        << withProduct(
               R"({"price":50,"quantity":3,"product":PRODUCT,"saleCGST":"9.99","baseSellingPrice":"1.00",
                          "discountAmt":"12.50"})",
               kProductWithGst)
        << QByteArray(R"({"price":105.0,"quantity":3.0,"product":"i1","saleCGST":"2.50","saleSGST":"2.50",)"
                      R"("baseSellingPrice":"100.00","saleIGST":"5.00","discountAmt":"12.50",)"
                      R"("originalbaseSellingPrice":"112.5"})")
        << QByteArray(R"({"price":90.0,"discount":0,"quantity":3.0,"product":"i1"})")
        << R"({"price":105.0,"quantity":3.0,"product":"i1",)" + returnId + "}";
    // With no product object, price and GST texts come from the line (48.00 + 2 = 50.0), the
    // product is sent as null, and the purchase and sale-return bodies carry price 1.
    QTest::newRow("line without a product object")
        << QByteArray(R"({"price":50,"quantity":3,"product":"i9","saleCGST":"1.00","saleSGST":"1.00",
                          "baseSellingPrice":"48.00","saleIGST":"2.00","discountAmt":"2"})")
        << QByteArray(R"({"price":50.0,"quantity":3.0,"product":null,"saleCGST":"1.00","saleSGST":"1.00",)"
                      R"("baseSellingPrice":"48.00","saleIGST":"2.00","discountAmt":"2",)"
                      R"("originalbaseSellingPrice":"50.0"})")
        << QByteArray(R"({"price":1,"discount":0,"quantity":3.0,"product":null})")
        << R"({"price":1,"quantity":3.0,"product":null,)" + returnId + "}";
}

// Bodies are compared as bytes, so key order and number form (105.0 against 105) both matter.
void TestOrderRecords::lineBodies()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, sale);
    QFETCH(QByteArray, purchase);
    QFETCH(QByteArray, saleReturn);
    const OrderItemInput l = OrderItemInput::fromMap(parse(line));
    QCOMPARE(wire::dumpBytes(l.toSaleMap()), sale);
    QCOMPARE(wire::dumpBytes(l.toPurchaseMap()), purchase);
    QCOMPARE(wire::dumpBytes(l.toSaleReturnMap()), saleReturn);
    // The copy form is the sale form with the whole product in place of its id.
    Json copy = l.toMapCopy();
    const Json product = copy["product"];
    QCOMPARE(product.is_null(), !l.product);
    if (l.product)
        QCOMPARE(wire::dumpBytes(product), wire::dumpBytes(l.product->toMapForBilling()));
    // Putting the id, or null, back in place of the product object makes the copy equal to the
    // sale body byte for byte.
    copy["product"] = l.product ? wire::text(l.product->id) : Json(nullptr);
    QCOMPARE(wire::dumpBytes(copy), sale);
}

// A sale as first built: a time-stamp kotId, an empty table number and one line of 2 of the
// product without GST, with the line price left unset.
static Order newSale()
{
    Order o;
    o.kotId = "2024-03-05 14:07:09.120345";
    o.tableNo = "";
    OrderItemInput line;
    line.quantity = 2;
    line.product = Product::fromMap(parse(kProductWithoutGst));
    o.orderItems = {line};
    return o;
}

// Sets every order field, including objectId, total, invoiceNum, estimateNum, createdAt and user,
// which the copy body leaves out.
static Order checkedOutBill()
{
    Order o;
    o.orderReady = true;
    o.id = "x";
    o.kotId = "k";
    o.objectId = "o1";
    o.total = "105";
    o.invoiceNum = "12";
    o.estimateNum = "3";
    o.createdAt = DateTime::now();
    Party party;
    party.id = "p1";
    party.name = "Ravi";
    o.party = party;
    o.user = User{};
    o.modeOfPayment = QList<Json>{parse(R"({"mode":"Cash","amount":100.0})"),
                                  parse(R"({"mode":"UPI","amount":"0"})")};
    o.reciverName = "R";
    o.businessName = "B";
    o.businessAddress = "A";
    o.gst = "G";
    o.tableNo = "5";
    return o;
}

void TestOrderRecords::pendingBillBody_data()
{
    QTest::addColumn<bool>("checkedOut");
    QTest::addColumn<QByteArray>("body");
    // The line price is 20.0, taken from the product's sellingPrice. The product is written in
    // full, its missing fields as null and sellerName as the text "null", and its createdAt in the
    // same spaced form as localTimeText.
    QTest::newRow("new sale")
        << false
        << QByteArray(
               R"({"orderReady":null,"id":null,"kotId":"2024-03-05 14:07:09.120345","orderItems":[)"
               R"({"price":20.0,"quantity":2.0,"product":{"name":"Bun","sellingPrice":20.0,"barCode":null,)"
               R"("image":null,"quantity":5.0,"user":null,"hsn":null,"_id":"i2","purchasePrice":15.0,)"
               R"("createdAt":"2024-03-05 14:07:09.120Z","__v":null,"sellerName":"null",)"
               R"("batchNumber":null,"quantityToBeSold":null},"saleCGST":"0","saleSGST":"0",)"
               R"("baseSellingPrice":"0","saleIGST":"0","discountAmt":"0","originalbaseSellingPrice":"0.0"}],)"
               R"("modeOfPayment":null,"party":null,"reciverName":null,"businessName":null,)"
               R"("businessAddress":null,"gst":null,"tableNo":""})");
    // The party is sent as its id text, and objectId, total, invoice and estimate numbers,
    // createdAt and user are not written.
    QTest::newRow("party travels as its id; stored fields are not written")
        << true
        << QByteArray(R"({"orderReady":true,"id":"x","kotId":"k","orderItems":[],)"
                      R"("modeOfPayment":[{"mode":"Cash","amount":100.0},{"mode":"UPI","amount":"0"}],)"
                      R"("party":"p1","reciverName":"R","businessName":"B","businessAddress":"A","gst":"G",)"
                      R"("tableNo":"5"})");
}

void TestOrderRecords::pendingBillBody()
{
    QFETCH(bool, checkedOut);
    QFETCH(QByteArray, body);
    // Compared as bytes, so the key order of toMapForCopy is part of the check.
    QCOMPARE(wire::dumpBytes((checkedOut ? checkedOutBill() : newSale()).toMapForCopy()), body);
}

void TestOrderRecords::copyReadsBack()
{
    const QDateTime before = QDateTime::currentDateTime();
    const Order sale = Order::fromMap(newSale().toMapForCopy());
    QCOMPARE(summary(sale),
             "false|2024-03-05 14:07:09.120345|null|<none>|<no party>|<no user>|<none>|null|null|"
             "|||||[]|1");
    QVERIFY(*sale.createdAt >= before.addMSecs(-1));
    const OrderItemInput &line = sale.orderItems.at(0);
    QCOMPARE(line.price, 20.0);
    QCOMPARE(line.quantity, 2.0);
    QCOMPARE(line.discountAmt, "0");
    QCOMPARE(opt(line.saleCGST), "0");
    QCOMPARE(opt(line.baseSellingPrice), "0");
    QCOMPARE(wire::dumpBytes(line.product->toMapForBilling()),
             wire::dumpBytes(Product::fromMap(parse(kProductWithoutGst)).toMapForBilling()));

    const Order bill = Order::fromMap(checkedOutBill().toMapForCopy());
    QCOMPARE(summary(bill), R"(true|k|null|x|<no party>|<no user>|<none>|null|null|B|A|R|G|5|)"
                            R"([{"mode":"Cash","amount":100.0},{"mode":"UPI","amount":"0"}]|0)");

    // A copied line drops the product's expiry date and keeps everything else.
    OrderItemInput gstLine;
    gstLine.quantity = 1;
    gstLine.product = Product::fromMap(parse(kProductWithGst));
    // Builds the copy form of a line, reads it back as a line, and checks the round trip.
    const OrderItemInput back = OrderItemInput::fromMap(gstLine.toMapCopy());
    QVERIFY(!back.product->expiryDate);
    QCOMPARE(opt(back.product->basePurchasePrice), "85.71");
    QCOMPARE(opt(back.saleIGST), "5.00");
}

void TestOrderRecords::routeArguments()
{
    // The home screen's empty sale and a reopened purchase bill: lines only.
    const BillingPageArgs sale{};
    // A default BillingPageArgs has no lines, no kotId and no table number.
    QVERIFY(sale.orderItems.isEmpty() && !sale.kotId && !sale.tableNo);
    const BillingPageArgs purchase{newSale().orderItems, std::nullopt, std::nullopt};
    QCOMPARE(purchase.orderItems.size(), 1);

    const CheckoutPageArgs view{OrderType::sale, newSale(), false};
    // orderTypeText gives "OrderType." followed by the value's name, as all three checks show.
    QCOMPARE(orderTypeText(view.orderType), "OrderType.sale");
    QCOMPARE(orderTypeText(OrderType::saleReturn), "OrderType.saleReturn");
    QCOMPARE(orderTypeText(OrderType::none), "OrderType.none");

    // Only products is set here; orders and expenses stay empty optionals.
    tableArg stock;
    stock.products = QList<Product>{Product::fromMap(parse(kProductWithoutGst))};
    stock.type = "stock";
    QVERIFY(stock.products && !stock.orders && !stock.expenses);

    // Arguments carried in a std::any are read back with any_cast to the exact same type.
    const std::any carried = ProductListPageArgs{true, OrderType::estimate, {}};
    QCOMPARE(orderTypeText(std::any_cast<ProductListPageArgs>(carried).orderType), "OrderType.estimate");
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOrderRecords)
#include "tst_order_records.moc"
