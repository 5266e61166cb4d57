#include "models/expense.h"
#include "models/input/party_input.h"
#include "models/kot.h"
#include "models/party.h"
#include "models/user.h"

#include <QTest>

static Json parse(const QByteArray &text) { return Json::parse(text.toStdString()); }

static QString opt(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }

static const QDateTime kLocal(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::LocalTime);

class TestPartyUserKot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partyFromMap_data();
    void partyFromMap();
    void partyFromMapFails_data();
    void partyFromMapFails();
    void ledgerEntryBody();
    void partyInputBody_data();
    void partyInputBody();

    void userFromMap_data();
    void userFromMap();
    void userFromMMapReadsIdAndTaxFileOnly();

    void kotFromMap();
    void kotFromMapFails_data();
    void kotFromMapFails();
    void itemBody_data();
    void itemBody();

    void expenseFromMap_data();
    void expenseFromMap();
};

// A party read is shown through its writer, which carries every field.
void TestPartyUserKot::partyFromMap_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("full party, extra totals dropped")
        << QByteArray(R"({"_id":"p1","name":"Ravi","phoneNumber":"9876543210","type":"customer",
                          "createdAt":"2024-03-05T14:07:09.120Z","balance":250,"total":"100.5","address":"MG Road",
                          "__v":0,"totalCreditAmount":5,"totalSettleAmount":6})")
        << QByteArray(
               R"({"name":"Ravi","phoneNumber":"9876543210","_id":"p1","type":"customer",)"
               R"("createdAt":"2024-03-05T14:07:09.120Z","modeOfPayment":null,"amount":100.5,"total":100.5,)"
               R"("address":"MG Road","balance":250.0,"__v":"0"})");
    QTest::newRow("missing amounts read 0, missing texts read null")
        << QByteArray(R"({"createdAt":"2024-03-05T14:07:09.120Z"})")
        << QByteArray(
               R"({"name":null,"phoneNumber":"null","_id":null,"type":null,)"
               R"("createdAt":"2024-03-05T14:07:09.120Z","modeOfPayment":null,"amount":0.0,"total":0.0,)"
               R"("address":null,"balance":0.0,"__v":"null"})");
    QTest::newRow("phone number sent as a number reads as its digits")
        << QByteArray(
               R"({"createdAt":"2024-03-05T14:07:09.120Z","phoneNumber":9876543210,"balance":"-12.5"})")
        << QByteArray(
               R"({"name":null,"phoneNumber":"9876543210","_id":null,"type":null,)"
               R"("createdAt":"2024-03-05T14:07:09.120Z","modeOfPayment":null,"amount":0.0,"total":0.0,)"
               R"("address":null,"balance":-12.5,"__v":"null"})");
}

void TestPartyUserKot::partyFromMap()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire::dumpBytes(Party::fromMap(parse(reply)).toMap()), expected);
}

void TestPartyUserKot::partyFromMapFails_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no creation time") << QByteArray(R"({"name":"Ravi"})");
    QTest::newRow("creation time no date") << QByteArray(R"({"createdAt":"soon"})");
    QTest::newRow("balance no number") << QByteArray(R"({"createdAt":"2024-03-05","balance":"abc"})");
    QTest::newRow("total the text null") << QByteArray(R"({"createdAt":"2024-03-05","total":"null"})");
    QTest::newRow("name no text") << QByteArray(R"({"createdAt":"2024-03-05","name":5})");
    QTest::newRow("type no text") << QByteArray(R"({"createdAt":"2024-03-05","type":["customer"]})");
    QTest::newRow("no object") << QByteArray(R"(["p1"])");
}

void TestPartyUserKot::partyFromMapFails()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReadError, Party::fromMap(parse(reply)));
}

void TestPartyUserKot::ledgerEntryBody()
{
    Party entry;
    entry.modeOfPayment = QStringLiteral("Settle");
    entry.total = 500;
    entry.id = QStringLiteral("p1");
    entry.createdAt = DateTime(kLocal, 345);
    QCOMPARE(wire::dumpBytes(entry.toMap()),
             QByteArray(R"({"name":null,"phoneNumber":null,"_id":"p1","type":null,)"
                        R"("createdAt":"2024-03-05T14:07:09.120345","modeOfPayment":"Settle","amount":500.0,)"
                        R"("total":500.0,"address":null,"balance":null,"__v":null})"));
}

void TestPartyUserKot::partyInputBody_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("new party") << true
                               << QByteArray(R"({"name":"Ravi","id":"","type":"customer","phoneNumber":"98",)"
                                             R"("address":"MG Road"})");
    QTest::newRow("unset fields are null")
        << false << QByteArray(R"({"name":null,"id":null,"type":null,"phoneNumber":null,"address":null})");
}

void TestPartyUserKot::partyInputBody()
{
    QFETCH(bool, filled);
    QFETCH(QByteArray, expected);
    PartyInput input;
    if (filled) {
        input.id = QStringLiteral("");
        input.name = QStringLiteral("Ravi");
        input.phoneNumber = QStringLiteral("98");
        input.address = QStringLiteral("MG Road");
        input.type = QStringLiteral("customer");
    }
    QCOMPARE(wire::dumpBytes(input.toMap()), expected);
}

void TestPartyUserKot::userFromMap_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected"); // email|address|business|phone|id|taxFile|GstIN|dlNum, or <error>
    QTest::newRow("full user, other keys dropped")
        << QByteArray(R"({"email":"a@b.in","address":"1 MG Road, Pune","businessName":"Tea House",
                          "phoneNumber":9876543210,"_id":"u1","taxFile":"quarterly","GstIN":"27AAAAA0000A1Z5",
                          "dlNum":"DL-9","password":"x"})")
        << R"(a@b.in|"1 MG Road, Pune"|Tea House|9876543210|u1|quarterly|27AAAAA0000A1Z5|DL-9)";
    QTest::newRow("missing GSTIN and DL number hold the text null")
        << QByteArray(R"({"_id":"u1"})") << "<none>|<none>|<none>|<none>|u1|<none>|null|null";
    QTest::newRow("address held as received")
        << QByteArray(R"({"address":{"line":"MG Road"},"GstIN":27})")
        << R"(<none>|{"line":"MG Road"}|<none>|<none>|<none>|<none>|27|null)";
    QTest::newRow("phone number as text fails") << QByteArray(R"({"phoneNumber":"9876543210"})") << "<error>";
    QTest::newRow("phone number as a double fails") << QByteArray(R"({"phoneNumber":98.0})") << "<error>";
    QTest::newRow("e-mail no text fails") << QByteArray(R"({"email":true})") << "<error>";
}

void TestPartyUserKot::userFromMap()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    QString got;
    try {
        const User u = User::fromMap(parse(reply));
        got = QStringList{opt(u.email),
                          u.address ? QString::fromStdString(wire::dump(*u.address)) : "<none>",
                          opt(u.businessName),
                          u.phoneNumber ? QString::number(*u.phoneNumber) : "<none>",
                          opt(u.id),
                          opt(u.taxFile),
                          opt(u.GstIN),
                          opt(u.dlNum)}
                  .join(u'|');
    } catch (const ReadError &) {
        got = QStringLiteral("<error>");
    }
    QCOMPARE(got, expected);
}

void TestPartyUserKot::userFromMMapReadsIdAndTaxFileOnly()
{
    const User u = User::fromMMap(parse(R"({"_id":"u1","taxFile":"monthly","email":5,"phoneNumber":"x"})"));
    QCOMPARE(opt(u.id), "u1");
    QCOMPARE(opt(u.taxFile), "monthly");
    QVERIFY(!u.email && !u.phoneNumber && !u.GstIN && !u.dlNum && !u.address);
    QVERIFY_THROWS_EXCEPTION(ReadError, User::fromMMap(parse(R"({"_id":7})")));
}

void TestPartyUserKot::kotFromMap()
{
    const Kot kot = Kot::fromMap(parse(R"({"_id":"k1","kotId":"2024-03-05 14:07:09.120345","item":[
        {"name":"Tea","quantity":2,"createdAt":"2024-03-05 14:07:09.120345"},
        {"name":"Samosa","quantity":-1.5,"createdAt":"2024-03-05T14:08:00.000Z"},
        {"name":7,"quantity":0,"createdAt":"2024-03-05 14:09:00.000"},
        {"quantity":0,"createdAt":"2024-03-05 14:09:00.000"}]})"));
    QCOMPARE(opt(kot.id), "k1");
    QCOMPARE(opt(kot.kotId), "2024-03-05 14:07:09.120345");
    QCOMPARE(kot.item.size(), 4);
    QCOMPARE(kot.item[0].name, "Tea");
    QCOMPARE(kot.item[0].quantity, 2.0);
    QCOMPARE(wire::localTimeText(kot.item[0].createdAt), "2024-03-05 14:07:09.120345");
    QCOMPARE(kot.item[1].quantity, -1.5);
    QCOMPARE(wire::localTimeText(kot.item[1].createdAt), "2024-03-05 14:08:00.000Z");
    QCOMPARE(kot.item[2].name, "7");
    QCOMPARE(kot.item[3].name, "null");

    const Kot bare = Kot::fromMap(parse(R"({"item":[]})"));
    QVERIFY(!bare.id && !bare.kotId && bare.item.isEmpty());
}

void TestPartyUserKot::kotFromMapFails_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no item list") << QByteArray(R"({"kotId":"k"})");
    QTest::newRow("item no list") << QByteArray(R"({"item":{"name":"Tea"}})");
    QTest::newRow("element no object") << QByteArray(R"({"item":["Tea"]})");
    QTest::newRow("no quantity") << QByteArray(R"({"item":[{"name":"Tea","createdAt":"2024-03-05"}]})");
    QTest::newRow("quantity as text")
        << QByteArray(R"({"item":[{"quantity":"2","createdAt":"2024-03-05"}]})");
    QTest::newRow("no creation time") << QByteArray(R"({"item":[{"quantity":2}]})");
    QTest::newRow("creation time no date") << QByteArray(R"({"item":[{"quantity":2,"createdAt":"now"}]})");
    QTest::newRow("KOT id no text") << QByteArray(R"({"kotId":12,"item":[]})");
}

void TestPartyUserKot::kotFromMapFails()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReadError, Kot::fromMap(parse(reply)));
}

void TestPartyUserKot::itemBody_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<int>("micros");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("print marker") << "Printed" << 0.0 << 345
                                  << QByteArray(R"({"name":"Printed","quantity":0.0,)"
                                                R"("createdAt":"2024-03-05 14:07:09.120345"})");
    QTest::newRow("reduction, whole milliseconds")
        << "Tea" << -1.5 << 0
        << QByteArray(R"({"name":"Tea","quantity":-1.5,"createdAt":"2024-03-05 14:07:09.120"})");
}

void TestPartyUserKot::itemBody()
{
    QFETCH(QString, name);
    QFETCH(double, quantity);
    QFETCH(int, micros);
    QFETCH(QByteArray, expected);
    const Item item{name, quantity, DateTime(kLocal, micros)};
    QCOMPARE(wire::dumpBytes(item.toMap()), expected);
    // A written line reads back unchanged.
    const Item back = Item::fromMap(item.toMap());
    QCOMPARE(back.name, name);
    QCOMPARE(back.quantity, quantity);
    QCOMPARE(back.createdAt, item.createdAt);
}

void TestPartyUserKot::expenseFromMap_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected"); // header|amount|description|mode|id|date, or <error>
    QTest::newRow("date wins over creation time") << QByteArray(
        R"({"header":"Rent","amount":1200,"description":"March","modeOfPayment":"Cash","_id":"e1",
                          "date":"2024-03-01T10:00:00.000","createdAt":"2024-03-05T14:07:09.120Z"})")
                                                  << "Rent|1200.0|March|Cash|e1|2024-03-01 10:00:00.000";
    QTest::newRow("creation time when no date")
        << QByteArray(R"({"amount":12.5,"date":null,"createdAt":"2024-03-05T14:07:09.120Z"})")
        << "<none>|12.5|<none>|<none>|<none>|2024-03-05 14:07:09.120Z";
    QTest::newRow("neither date fails") << QByteArray(R"({"amount":12.5})") << "<error>";
    QTest::newRow("unparsable date fails")
        << QByteArray(R"({"amount":12.5,"date":"March","createdAt":"2024-03-05"})") << "<error>";
    QTest::newRow("no amount fails") << QByteArray(R"({"date":"2024-03-01"})") << "<error>";
    QTest::newRow("amount as text fails")
        << QByteArray(R"({"amount":"12.5","date":"2024-03-01"})") << "<error>";
    QTest::newRow("header no text fails")
        << QByteArray(R"({"header":1,"amount":1,"date":"2024-03-01"})") << "<error>";
}

void TestPartyUserKot::expenseFromMap()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    QString got;
    try {
        const Expense e = Expense::fromMap(parse(reply));
        got = QStringList{opt(e.header), wire::numberText(e.amount), opt(e.description), opt(e.modeOfPayment),
                          opt(e.id),     wire::localTimeText(e.date)}
                  .join(u'|');
    } catch (const ReadError &) {
        got = QStringLiteral("<error>");
    }
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestPartyUserKot)
#include "tst_party_user_kot.moc"
