/*
 * Tests the wire helpers that read fields from parsed Json objects, turn numbers and times into
 * text and back, percent-encode URL parts, dump Json to bytes and build Json trees from text or
 * streams. Most tests are QtTest data-driven pairs: a _data slot adds named rows of columns, and
 * the slot of the same name fetches each row with QFETCH and compares one wire call against the
 * expected column. The reading cases share readAs, which maps a mode name to one reader and folds
 * every outcome into a single string, so a row can expect a value, an absence or a ReadError
 * alike. Several tests also check round trips by reading written text back to the same value.
 */
#include "models/json_read.h"
#include "models/wire.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <sstream>

// Runs one reading mode on {"k": <value>} (or {} for an absent key) and returns the result as
// text, "<none>" for no value, or "<error>" when the read raised ReadError.
static QString readAs(const QString &mode, const QByteArray &object)
{
    // Parsing happens outside the try block, so only a ReadError raised by a wire reader becomes
    // "<error>", not a failure of Json::parse itself.
    const Json obj = Json::parse(object.toStdString());
    const auto optText = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); };
    try {
        if (mode == "text")
            return optText(wire::readText(obj, "k"));
        if (mode == "asText")
            return wire::readAsText(obj, "k");
        // The default 7 is unusual enough that the absent and null rows, which expect "7.0", show
        // the default was used and not a zero.
        if (mode == "number")
            return wire::numberText(wire::readNumber(obj, "k", 7));
        if (mode == "numberRequired")
            return wire::numberText(wire::readNumberRequired(obj, "k"));
        // readParsedNumber takes its default as an optional. With 0.0 an absent key gives 0.0,
        // while std::nullopt (the parsedRequired mode) makes an absent key raise ReadError.
        if (mode == "parsed")
            return wire::numberText(wire::readParsedNumber(obj, "k", 0.0));
        if (mode == "parsedRequired")
            return wire::numberText(wire::readParsedNumber(obj, "k", std::nullopt));
        // The default is true so that the absent row, expecting "true", can be told apart from the
        // explicit false row.
        if (mode == "flag")
            return wire::readFlag(obj, "k", true) ? "true" : "false";
        if (mode == "dateTime")
            return wire::localTimeText(wire::readDateTime(obj, "k"));
        if (mode == "integer") {
            const auto v = wire::readInteger(obj, "k");
            // QString::number keeps all digits of a value such as 9876543210, which does not fit
            // in 32 bits.
            return v ? QString::number(*v) : QStringLiteral("<none>");
        }
        if (mode == "datePrefix") {
            const auto v = wire::readDatePrefix(obj, "k");
            return v ? v->toString(Qt::ISODate) : QStringLiteral("<none>");
        }
    } catch (const ReadError &) {
        return QStringLiteral("<error>");
    }
    // Reached only when a row names a mode that no branch above handles. qFatal aborts the run, so
    // the function never ends without a return.
    qFatal("unknown mode");
}

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingModes_data();
    void readingModes();
    void readerOfNoObjectFails();

    void numberText_data();
    void numberText();
    void twoDecimals_data();
    void twoDecimals();
    void round4_data();
    void round4();
    void computedNumberText_data();
    void computedNumberText();
    void parsing_data();
    void parsing();
    void withinTolerance_data();
    void withinTolerance();

    void timeTextsRoundTrip_data();
    void timeTextsRoundTrip();
    void zonedTimesAreInstants_data();
    void zonedTimesAreInstants();
    void unparsableTimes_data();
    void unparsableTimes();
    void writtenTimeTexts();
    void nowCarriesMicroseconds();

    void pathSegment_data();
    void pathSegment();
    void queryValue_data();
    void queryValue();

    void dump_data();
    void dump();
    void dumpOfBuiltValues();

    void readTreeIsParsesTree_data();
    void readTreeIsParsesTree();
    void sameJson_data();
    void sameJson();
};

// Rows are grouped by mode. Each row gives the mode name, the raw object text (with the field
// under "k", or {} when it is absent) and the text readAs must return.
void TestWire::readingModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text: a text") << "text" << QByteArray(R"({"k":"abc"})") << "abc";
    QTest::newRow("text: empty text") << "text" << QByteArray(R"({"k":""})") << "";
    QTest::newRow("text: absent") << "text" << QByteArray("{}") << "<none>";
    QTest::newRow("text: null") << "text" << QByteArray(R"({"k":null})") << "<none>";
    // readText does not convert: any value that is neither text nor null raises ReadError.
    QTest::newRow("text: a number fails") << "text" << QByteArray(R"({"k":42})") << "<error>";
    QTest::newRow("text: a flag fails") << "text" << QByteArray(R"({"k":true})") << "<error>";
    QTest::newRow("text: an object fails") << "text" << QByteArray(R"({"k":{}})") << "<error>";

    QTest::newRow("as text: a text") << "asText" << QByteArray(R"({"k":"abc"})") << "abc";
    // An integer gives bare digits, while a whole double such as 105.0 keeps its ".0", so the two
    // stay distinguishable as text.
    QTest::newRow("as text: an integer") << "asText" << QByteArray(R"({"k":9876543210})") << "9876543210";
    QTest::newRow("as text: a fraction") << "asText" << QByteArray(R"({"k":12.5})") << "12.5";
    QTest::newRow("as text: a whole double") << "asText" << QByteArray(R"({"k":105.0})") << "105.0";
    QTest::newRow("as text: true") << "asText" << QByteArray(R"({"k":true})") << "true";
    QTest::newRow("as text: false") << "asText" << QByteArray(R"({"k":false})") << "false";
    // Absent and null both give the four letters null here, whereas readText gives no value for
    // them.
    QTest::newRow("as text: absent") << "asText" << QByteArray("{}") << "null";
    QTest::newRow("as text: null") << "asText" << QByteArray(R"({"k":null})") << "null";

    QTest::newRow("number: an integer") << "number" << QByteArray(R"({"k":3})") << "3.0";
    QTest::newRow("number: a fraction") << "number" << QByteArray(R"({"k":-2.5})") << "-2.5";
    QTest::newRow("number: absent gives the default") << "number" << QByteArray("{}") << "7.0";
    QTest::newRow("number: null gives the default") << "number" << QByteArray(R"({"k":null})") << "7.0";
    // readNumber refuses a number written as text; readParsedNumber below is the reader that
    // accepts one.
    QTest::newRow("number: a number text fails") << "number" << QByteArray(R"({"k":"3"})") << "<error>";
    QTest::newRow("number: a flag fails") << "number" << QByteArray(R"({"k":true})") << "<error>";
    QTest::newRow("number, required: absent fails") << "numberRequired" << QByteArray("{}") << "<error>";
    QTest::newRow("number, required: present") << "numberRequired" << QByteArray(R"({"k":0})") << "0.0";

    // The text "100.00" reads as the double 100, which numberText then writes back as "100.0".
    QTest::newRow("parsed: a number text") << "parsed" << QByteArray(R"({"k":"100.00"})") << "100.0";
    QTest::newRow("parsed: a number") << "parsed" << QByteArray(R"({"k":12.5})") << "12.5";
    QTest::newRow("parsed: an exponent text") << "parsed" << QByteArray(R"({"k":"1e+21"})") << "1e+21";
    QTest::newRow("parsed: absent gives the default") << "parsed" << QByteArray("{}") << "0.0";
    // This is the string "null", not Json null, so it fails like any other text that is not a
    // number.
    QTest::newRow("parsed: the text null fails") << "parsed" << QByteArray(R"({"k":"null"})") << "<error>";
    QTest::newRow("parsed: letters fail") << "parsed" << QByteArray(R"({"k":"12a"})") << "<error>";
    QTest::newRow("parsed: empty text fails") << "parsed" << QByteArray(R"({"k":""})") << "<error>";
    QTest::newRow("parsed: a flag fails") << "parsed" << QByteArray(R"({"k":true})") << "<error>";
    QTest::newRow("parsed, required: absent fails") << "parsedRequired" << QByteArray("{}") << "<error>";

    QTest::newRow("flag: false") << "flag" << QByteArray(R"({"k":false})") << "false";
    QTest::newRow("flag: absent gives the default") << "flag" << QByteArray("{}") << "true";
    QTest::newRow("flag: a text fails") << "flag" << QByteArray(R"({"k":"false"})") << "<error>";
    QTest::newRow("flag: a number fails") << "flag" << QByteArray(R"({"k":0})") << "<error>";

    // All six fraction digits survive the read and the write, so readDateTime keeps microseconds
    // and not only milliseconds.
    QTest::newRow("date-time: local form")
        << "dateTime" << QByteArray(R"({"k":"2024-03-05 14:07:09.120345"})") << "2024-03-05 14:07:09.120345";
    QTest::newRow("date-time: absent fails") << "dateTime" << QByteArray("{}") << "<error>";
    QTest::newRow("date-time: no date fails")
        << "dateTime" << QByteArray(R"({"k":"yesterday"})") << "<error>";
    // A numeric epoch value is refused; only text is read as a date-time.
    QTest::newRow("date-time: a number fails")
        << "dateTime" << QByteArray(R"({"k":1709647629})") << "<error>";

    QTest::newRow("integer: digits") << "integer" << QByteArray(R"({"k":9876543210})") << "9876543210";
    QTest::newRow("integer: negative") << "integer" << QByteArray(R"({"k":-3})") << "-3";
    QTest::newRow("integer: absent") << "integer" << QByteArray("{}") << "<none>";
    // 42.0 is held as a floating value and is refused even though it is whole; only Json integers
    // pass.
    QTest::newRow("integer: a whole double fails") << "integer" << QByteArray(R"({"k":42.0})") << "<error>";
    QTest::newRow("integer: a text fails") << "integer" << QByteArray(R"({"k":"42"})") << "<error>";

    // The expected date is the one written in the text, so neither the time part nor its Z moves
    // the result into another local day.
    QTest::newRow("date prefix: UTC evening")
        << "datePrefix" << QByteArray(R"({"k":"2025-06-30T18:30:00.000Z"})") << "2025-06-30";
    QTest::newRow("date prefix: date only")
        << "datePrefix" << QByteArray(R"({"k":"2025-06-30"})") << "2025-06-30";
    QTest::newRow("date prefix: absent") << "datePrefix" << QByteArray("{}") << "<none>";
    // A nine-character date such as 2025-06-3 fails instead of being read with a one-digit day.
    QTest::newRow("date prefix: too short")
        << "datePrefix" << QByteArray(R"({"k":"2025-06-3"})") << "<error>";
    QTest::newRow("date prefix: no date")
        << "datePrefix" << QByteArray(R"({"k":"30/06/2025 10:00"})") << "<error>";
}

void TestWire::readingModes()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, object);
    QFETCH(QString, expected);
    QCOMPARE(readAs(mode, object), expected);
}

// Every reader needs an object to look in. An array, a text and a null all raise ReadError instead
// of reporting the key as absent.
void TestWire::readerOfNoObjectFails()
{
    QVERIFY_THROWS_EXCEPTION(ReadError, wire::readText(Json::array(), "k"));
    QVERIFY_THROWS_EXCEPTION(ReadError, wire::readAsText(Json("text"), "k"));
    QVERIFY_THROWS_EXCEPTION(ReadError, wire::readNumber(Json(nullptr), "k", 0));
}

// Expected texts are the shortest digits that read back as the same double. Whole values keep
// ".0", and magnitudes of 1e21 and above or below 1e-6 switch to exponent form without padded
// exponent digits.
void TestWire::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 105.0 << "105.0";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative") << -2.25 << "-2.25";
    QTest::newRow("binary residue") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("division") << 100 / 1.05 << "95.23809523809524";
    QTest::newRow("1e21") << 1e21 << "1e+21";
    QTest::newRow("2.5e21") << 2.5e21 << "2.5e+21";
    // 1e20 is still below the 1e21 switch, so all 21 digits are written out plainly.
    QTest::newRow("just below 1e21") << 1e20 << "100000000000000000000.0";
    QTest::newRow("1e-7") << 1e-7 << "1e-7";
    QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-7";
    // 1e-6 stays plain while 1e-7 above switches, which marks where the exponent form begins for
    // small magnitudes.
    QTest::newRow("1e-6 stays plain") << 1e-6 << "0.000001";
    QTest::newRow("negative exponent form") << -1e-7 << "-1e-7";
}

void TestWire::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(wire::numberText(value), expected);
    // Comparing the optional result with the double also fails when parsing gives no value, so
    // this line checks that the parse succeeded as well.
    QCOMPARE(wire::parseNumber(expected), value); // reads back as the same double
}

// Rounding is half away from zero on the exact stored binary value. 0.125 is held exactly and goes
// up to 0.13, while 2.675 is held as slightly less than 2.675 and drops to 2.67.
void TestWire::twoDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact half up") << 0.125 << "0.13";
    QTest::newRow("exact half, negative") << -0.125 << "-0.13";
    QTest::newRow("2.675 is stored below the half") << 2.675 << "2.67";
    QTest::newRow("1.005 is stored below the half") << 1.005 << "1.00";
    // 8.345 is held slightly above the half, so it rounds up.
    QTest::newRow("8.345 is stored above the half") << 8.345 << "8.35";
    QTest::newRow("0.375 exact half") << 0.375 << "0.38";
    QTest::newRow("one decimal") << 12.5 << "12.50";
    QTest::newRow("whole") << 105.0 << "105.00";
    // 999.999 rounds to 1000.00, so the carry must run through every nine and add a new integer
    // digit.
    QTest::newRow("carry through nines") << 999.999 << "1000.00";
    QTest::newRow("99.995 carries") << 99.995 << "100.00";
    // -0.001 rounds to zero and is written without a sign, not as -0.00.
    QTest::newRow("small negative rounds to plain zero") << -0.001 << "0.00";
    QTest::newRow("large") << 1234567.891 << "1234567.89";
    QTest::newRow("division") << 100 / 1.05 << "95.24";
}

void TestWire::twoDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(wire::twoDecimals(value), expected);
}

// round4 returns a double rounded to four places, half away from zero. The result must equal the
// expected literal exactly, so 0.1 + 0.2 must round to the very same double as 0.3.
void TestWire::round4_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("half away from zero") << 1.23455 << 1.2346;
    QTest::newRow("tiny half up") << 0.00005 << 0.0001;
    QTest::newRow("tiny half, negative") << -0.00005 << -0.0001;
    QTest::newRow("below half") << 2.00004 << 2.0;
    QTest::newRow("residue removed") << 0.1 + 0.2 << 0.3;
    QTest::newRow("pi") << 3.14159265 << 3.1416;
}

void TestWire::round4()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(wire::round4(value), expected);
}

// Computed sums and products as number text: money to the paisa on the exact value, quantities to four
// places, then the shortest text; the rounded money reads back as the double nearest its two decimals.
void TestWire::computedNumberText_data()
{
    // Each row gives one computed double, its expected money text and its expected quantity text.
    // The two columns differ only where four places keep more digits, e.g. 1.23455 gives 1.23 as
    // money and 1.2346 as quantity.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("quantity");
    QTest::newRow("sum with residue") << 10.1 + 20.2 << "30.3"
                                      << "30.3";
    QTest::newRow("another sum") << 12.3 + 45.6 << "57.9"
                                 << "57.9";
    QTest::newRow("product with residue") << 3 * 1.1 << "3.3"
                                          << "3.3";
    QTest::newRow("whole keeps .0") << 500.0 << "500.0"
                                    << "500.0";
    QTest::newRow("exact half away from zero") << 0.125 << "0.13"
                                               << "0.125";
    QTest::newRow("exact half, negative") << -0.125 << "-0.13"
                                          << "-0.125";
    QTest::newRow("2.675 is stored below the half") << 2.675 << "2.67"
                                                    << "2.675";
    QTest::newRow("quantity half away from zero") << 1.23455 << "1.23"
                                                  << "1.2346";
    // As money, 99.995 rounds to 100.00, and the shortest text of that double is "100.0".
    QTest::newRow("carry through nines") << 99.995 << "100.0"
                                         << "99.995";
    // A tiny negative left over by cancelling sums rounds to zero in both forms and is written
    // "0.0" without a sign.
    QTest::newRow("residue of a zero balance") << -3.608224830031759e-16 << "0.0"
                                               << "0.0";
    // -0.004 is under half a paisa, so money gives plain "0.0", while four places keep "-0.004".
    QTest::newRow("small negative to plain zero") << -0.004 << "0.0"
                                                  << "-0.004";
    QTest::newRow("large") << 1234567.891 << "1234567.89"
                           << "1234567.891";
    QTest::newRow("division") << 100 / 1.05 << "95.24"
                              << "95.2381";
}

void TestWire::computedNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, money);
    QFETCH(QString, quantity);
    QCOMPARE(wire::moneyNumberText(value), money);
    QCOMPARE(wire::quantityNumberText(value), quantity);
    // round2 must give exactly the double that parseNumber reads from the money text, so the
    // number that is written is also the number that is kept.
    QCOMPARE(wire::round2(value), wire::parseNumber(money).value());
    // Rounding a value that is already rounded must not move it again; 2.675, for example, gives
    // 2.67 both times.
    QCOMPARE(wire::twoDecimals(wire::round2(value)), wire::twoDecimals(value));
}

// strictOk is the expected outcome of parseStrictNumber, which takes only a sign, digits and one
// point; numberOk is that of parseNumber, which also takes exponents. value is checked only where
// the matching parse succeeds.
void TestWire::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("strictOk");
    QTest::addColumn<bool>("numberOk");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "12" << true << true << 12.0;
    QTest::newRow("signed fraction") << "-3.5" << true << true << -3.5;
    QTest::newRow("plus sign") << "+2" << true << true << 2.0;
    QTest::newRow("leading point") << ".5" << true << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << true << 5.0;
    QTest::newRow("two decimals") << "100.00" << true << true << 100.0;
    // Exponent forms split the two parsers: the strict parser refuses them and parseNumber accepts
    // them.
    QTest::newRow("exponent") << "1e+21" << false << true << 1e21;
    QTest::newRow("negative exponent") << "1.5e-7" << false << true << 1.5e-7;
    QTest::newRow("empty") << "" << false << false << 0.0;
    // Neither parser trims blanks, so a space on either side makes the parse fail.
    QTest::newRow("blank before") << " 1" << false << false << 0.0;
    QTest::newRow("blank after") << "1 " << false << false << 0.0;
    QTest::newRow("comma") << "1,000" << false << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << false << 0.0;
    QTest::newRow("point only") << "." << false << false << 0.0;
    QTest::newRow("sign only") << "-" << false << false << 0.0;
    QTest::newRow("letters") << "abc" << false << false << 0.0;
    QTest::newRow("null") << "null" << false << false << 0.0;
    QTest::newRow("NaN") << "NaN" << false << false << 0.0;
    QTest::newRow("infinity") << "Infinity" << false << false << 0.0;
    QTest::newRow("bare exponent") << "1e" << false << false << 0.0;
    // 1e400 is beyond the range of a double and is refused instead of being read as infinity.
    QTest::newRow("overflow") << "1e400" << false << false << 0.0;
    QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662") << false << false << 0.0;
}

void TestWire::parsing()
{
    QFETCH(QString, text);
    QFETCH(bool, strictOk);
    QFETCH(bool, numberOk);
    QFETCH(double, value);
    const auto strict = wire::parseStrictNumber(text);
    QCOMPARE(strict.has_value(), strictOk);
    if (strictOk)
        QCOMPARE(*strict, value);
    const auto number = wire::parseNumber(text);
    QCOMPARE(number.has_value(), numberOk);
    if (numberOk)
        QCOMPARE(*number, value);
    // numberOrZero follows parseNumber and falls back to 0.0 for every text that parseNumber
    // refuses.
    QCOMPARE(wire::numberOrZero(text), numberOk ? value : 0.0);
}

// A difference exactly at the tolerance passes whatever binary residue the subtraction leaves, as
// with 1000.99 against 1000.0 at 0.99, while one thousandth more fails. The order of a and b does
// not matter.
void TestWire::withinTolerance_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("within");
    QTest::newRow("binary residue passes") << 1000.99 << 1000.0 << 0.99 << true;
    QTest::newRow("either order") << 1000.0 << 1000.99 << 0.99 << true;
    QTest::newRow("a thousandth over fails") << 1000.991 << 1000.0 << 0.99 << false;
    // With zero tolerance, 0.1 + 0.2 still counts as within of 0.3, so floating residue is allowed
    // even when no tolerance is given.
    QTest::newRow("equal with no tolerance") << 0.1 + 0.2 << 0.3 << 0.0 << true;
    QTest::newRow("a cent over with no tolerance") << 100.01 << 100.0 << 0.0 << false;
    QTest::newRow("large amounts") << 99999.99 << 99999.0 << 0.99 << true;
}

void TestWire::withinTolerance()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, tolerance);
    QFETCH(bool, within);
    QCOMPARE(wire::withinTolerance(a, b, tolerance), within);
}

// The columns hold the input text, its expected localTimeText and isoTimeText forms, and whether
// parsing yields a UTC time. Zoned inputs are converted to UTC and written with Z, while unzoned
// inputs stay in local time. A fraction shorter than three digits is padded to milliseconds, and
// one longer than six is cut, not rounded (.1234567 becomes .123456).
void TestWire::timeTextsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<bool>("utc");
    QTest::newRow("local form with microseconds") << "2024-03-05 14:07:09.120345"
                                                  << "2024-03-05 14:07:09.120345"
                                                  << "2024-03-05T14:07:09.120345" << false;
    QTest::newRow("ISO form with milliseconds") << "2024-03-05T14:07:09.120"
                                                << "2024-03-05 14:07:09.120"
                                                << "2024-03-05T14:07:09.120" << false;
    // A single microsecond must survive, so a nonzero micro part is always written with six
    // fraction digits.
    QTest::newRow("one microsecond") << "2024-03-05 14:07:09.000001"
                                     << "2024-03-05 14:07:09.000001"
                                     << "2024-03-05T14:07:09.000001" << false;
    QTest::newRow("fraction beyond microseconds dropped") << "2024-03-05T14:07:09.1234567"
                                                          << "2024-03-05 14:07:09.123456"
                                                          << "2024-03-05T14:07:09.123456" << false;
    QTest::newRow("short fraction") << "2024-03-05T14:07:09.5"
                                    << "2024-03-05 14:07:09.500"
                                    << "2024-03-05T14:07:09.500" << false;
    QTest::newRow("no fraction") << "2024-03-05T14:07:09"
                                 << "2024-03-05 14:07:09.000"
                                 << "2024-03-05T14:07:09.000" << false;
    QTest::newRow("no seconds") << "2024-03-05 14:07"
                                << "2024-03-05 14:07:00.000"
                                << "2024-03-05T14:07:00.000" << false;
    QTest::newRow("date only is local midnight") << "2024-03-05"
                                                 << "2024-03-05 00:00:00.000"
                                                 << "2024-03-05T00:00:00.000" << false;
    QTest::newRow("Z stays in UTC") << "2025-06-30T18:30:00.000Z"
                                    << "2025-06-30 18:30:00.000Z"
                                    << "2025-06-30T18:30:00.000Z" << true;
    QTest::newRow("Z with microseconds") << "2024-03-05 14:07:09.120345Z"
                                         << "2024-03-05 14:07:09.120345Z"
                                         << "2024-03-05T14:07:09.120345Z" << true;
    // The +05:30 offset is subtracted, so 14:07 at that offset becomes 08:37 UTC.
    QTest::newRow("positive offset") << "2024-03-05T14:07:09.120+05:30"
                                     << "2024-03-05 08:37:09.120Z"
                                     << "2024-03-05T08:37:09.120Z" << true;
    // The -0500 offset is added and crosses midnight: 22:07 on the 5th becomes 03:07 on the 6th.
    QTest::newRow("negative offset without colon") << "2024-03-05T22:07:09-0500"
                                                   << "2024-03-06 03:07:09.000Z"
                                                   << "2024-03-06T03:07:09.000Z" << true;
    // An offset given in hours only, such as +01, is accepted and gives 13:07 UTC.
    QTest::newRow("offset in hours") << "2024-03-05T14:07:09+01"
                                     << "2024-03-05 13:07:09.000Z"
                                     << "2024-03-05T13:07:09.000Z" << true;
}

void TestWire::timeTextsRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, local);
    QFETCH(QString, iso);
    QFETCH(bool, utc);
    // parseDateTime returns an optional, and QVERIFY ends the row when it is empty, before it is
    // dereferenced.
    const auto t = wire::parseDateTime(text);
    QVERIFY(t);
    QCOMPARE(t->timeSpec() == Qt::UTC, utc);
    QCOMPARE(wire::localTimeText(*t), local);
    QCOMPARE(wire::isoTimeText(*t), iso);
    // Both written forms read back as the same time.
    QCOMPARE(wire::parseDateTime(local), t);
    QCOMPARE(wire::parseDateTime(iso), t);
}

void TestWire::zonedTimesAreInstants_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("msecsSinceEpoch");
    // All three rows must give the same count of milliseconds since the epoch. The +05:30 row
    // shows a clock time 5.5 hours later at that offset, which is the same instant.
    QTest::newRow("Z") << "2024-03-05T14:07:09.120Z" << Q_INT64_C(1709647629120);
    QTest::newRow("+05:30") << "2024-03-05T19:37:09.120+05:30" << Q_INT64_C(1709647629120);
    // A blank between the time and Z is accepted, unlike a trailing blank, which the unparsable
    // rows refuse.
    QTest::newRow("blank before the zone") << "2024-03-05 14:07:09.120 Z" << Q_INT64_C(1709647629120);
}

void TestWire::zonedTimesAreInstants()
{
    QFETCH(QString, text);
    QFETCH(qint64, msecsSinceEpoch);
    const auto t = wire::parseDateTime(text);
    QVERIFY(t);
    QCOMPARE(t->toMSecsSinceEpoch(), msecsSinceEpoch);
}

// Each text must be refused. The rows cover fields out of range (month 13, 30 February, hour 25),
// one-digit fields, any separator other than a blank or T, a point or colon with no digits after
// it, and anything left over after the time.
void TestWire::unparsableTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("null") << "null";
    QTest::newRow("month 13") << "2024-13-01";
    QTest::newRow("30 February") << "2024-02-30";
    QTest::newRow("hour 25") << "2024-03-05 25:00:00";
    QTest::newRow("minute 60") << "2024-03-05 14:60:00";
    QTest::newRow("one-digit month") << "2024-3-05";
    QTest::newRow("other separator") << "2024-03-05X14:07";
    QTest::newRow("point without digits") << "2024-03-05T14:07:09.";
    QTest::newRow("offset without minutes after colon") << "2024-03-05T14:07:09+05:";
    QTest::newRow("trailing blank") << "2024-03-05 14:07:09 ";
    QTest::newRow("trailing text") << "2024-03-05T14:07:09.120abc";
    QTest::newRow("day first") << "05/03/2024";
}

void TestWire::unparsableTimes()
{
    QFETCH(QString, text);
    QVERIFY(!wire::parseDateTime(text));
}

void TestWire::writtenTimeTexts()
{
    // A local 14:07:09.120 is written with three fraction digits unless a micro part is given,
    // either bundled as DateTime(local, 345) or passed as a second argument.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::LocalTime);
    QCOMPARE(wire::localTimeText(DateTime(local, 345)), "2024-03-05 14:07:09.120345");
    QCOMPARE(wire::localTimeText(local), "2024-03-05 14:07:09.120");
    // The micro part 5 is zero-padded to 005 after the milliseconds, which gives .120005.
    QCOMPARE(wire::localTimeText(local, 5), "2024-03-05 14:07:09.120005");
    QCOMPARE(wire::isoTimeText(DateTime(local, 345)), "2024-03-05T14:07:09.120345");
    QCOMPARE(wire::isoTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 1), Qt::UTC)),
             "2024-03-05T09:05:01.000Z");
    // Years below 1000 are padded to four digits.
    QCOMPARE(wire::localTimeText(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5), Qt::LocalTime)),
             "0987-01-02 03:04:05.000");
}

// Only bounds that cannot race with the clock are checked: the micro part lies in 0..999, the time
// is local, and both DateTime::now and the parsed nowLocalText are no earlier than a moment taken
// just before, less one millisecond of slack.
void TestWire::nowCarriesMicroseconds()
{
    const QDateTime before = QDateTime::currentDateTime();
    const DateTime now = DateTime::now();
    QVERIFY(now.microsOfMilli >= 0 && now.microsOfMilli < 1000);
    QVERIFY(now.timeSpec() == Qt::LocalTime);
    QVERIFY(now >= before.addMSecs(-1));
    const auto back = wire::parseDateTime(wire::nowLocalText());
    QVERIFY(back);
    QVERIFY(*back >= before.addMSecs(-1));
}

// Every byte of the UTF-8 text other than letters, digits and - _ . ~ becomes %XX with upper-case
// hex. A segment made only of . or .. is encoded in full, while dots elsewhere, even in ../users,
// are kept and only the slash is encoded.
void TestWire::pathSegment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "657442744ee866a10928da95"
                           << "657442744ee866a10928da95";
    QTest::newRow("unreserved kept") << "a-b_c.d~e"
                                     << "a-b_c.d~e";
    QTest::newRow("blank") << "a b"
                           << "a%20b";
    QTest::newRow("slash") << "a/b"
                           << "a%2Fb";
    QTest::newRow("dot") << "."
                         << "%2E";
    QTest::newRow("dot dot") << ".."
                             << "%2E%2E";
    QTest::newRow("climb") << "../users"
                           << "..%2Fusers";
    QTest::newRow("reserved") << "?#%&=+"
                              << "%3F%23%25%26%3D%2B";
    // The blanks and colons of a time text are encoded, so such an id fits inside a single
    // segment.
    QTest::newRow("KOT id") << "2024-03-05 14:07:09.120345"
                            << "2024-03-05%2014%3A07%3A09.120345";
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("\u20b9") << "%E2%82%B9";
    QTest::newRow("backslash") << "a\\b"
                               << "a%5Cb";
}

void TestWire::pathSegment()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(wire::pathSegment(value), expected);
}

// Query values keep the same unreserved characters. A plus is encoded so that it is not read as a
// blank, and & and = are encoded so that a value cannot add pairs of its own.
void TestWire::queryValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plus") << "a+b"
                          << "a%2Bb";
    QTest::newRow("blank") << "milk bread"
                           << "milk%20bread";
    QTest::newRow("pairs cannot be injected") << "x&y=z"
                                              << "x%26y%3Dz";
    QTest::newRow("unreserved kept") << "A-z_0.9~"
                                     << "A-z_0.9~";
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("\u00e9") << "%C3%A9";
}

void TestWire::queryValue()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(wire::queryValue(value), expected);
}

// dumpBytes writes compact Json with no blanks and keeps object keys in input order. It writes a
// whole floating value with ".0" and an integer bare, uses the numberText forms for doubles,
// leaves UTF-8 as raw bytes, escapes control characters and leaves / unescaped.
void TestWire::dump_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("key order kept") << QByteArray(R"({ "z": 1, "a": 2, "m": 3 })")
                                    << QByteArray(R"({"z":1,"a":2,"m":3})");
    QTest::newRow("whole double keeps its fraction")
        << QByteArray("[120.0, 120]") << QByteArray("[120.0,120]");
    QTest::newRow("exponent forms") << QByteArray("[1e21, 1e-7, 1e20]")
                                    << QByteArray("[1e+21,1e-7,100000000000000000000.0]");
    QTest::newRow("shortest round trip") << QByteArray("[0.30000000000000004, 95.23809523809524]")
                                         << QByteArray("[0.30000000000000004,95.23809523809524]");
    // The largest unsigned and the smallest signed 64-bit values are written as exact digits and
    // not through a double.
    QTest::newRow("large integers bare") << QByteArray("[18446744073709551615, -9223372036854775808]")
                                         << QByteArray("[18446744073709551615,-9223372036854775808]");
    QTest::newRow("literals") << QByteArray("[true, false, null]") << QByteArray("[true,false,null]");
    QTest::newRow("escapes") << QByteArray(R"(["a\"b\\c\n\t\r\b\f\u0001/"])")
                             << QByteArray(R"(["a\"b\\c\n\t\r\b\f\u0001/"])");
    QTest::newRow("UTF-8 kept") << QByteArray("[\"\xe2\x82\xb9 12.50\"]")
                                << QByteArray("[\"\xe2\x82\xb9 12.50\"]");
    QTest::newRow("nested and empty")
        << QByteArray(R"({"a": {"b": [ {}, [] ]}, "c": ""})") << QByteArray(R"({"a":{"b":[{},[]]},"c":""})");
}

void TestWire::dump()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire::dumpBytes(Json::parse(input.toStdString())), expected);
}

// Values built in code follow the same rules: 500.0 keeps its fraction, 0 stays an integer, an
// empty optional text becomes null, and a NaN, which Json cannot express, is written as null.
void TestWire::dumpOfBuiltValues()
{
    Json j = Json::object();
    j["amount"] = 500.0;
    j["discount"] = 0;
    j["name"] = wire::text(QStringLiteral("Tea"));
    j["none"] = wire::text(std::optional<QString>());
    j["nan"] = std::nan("");
    QCOMPARE(wire::dumpBytes(j),
             QByteArray(R"({"amount":500.0,"discount":0,"name":"Tea","none":null,"nan":null})"));
}

// The reply reader builds its tree another way than Json::parse; it must be the very same tree, or no tree where
// Json::parse refuses the text.
void TestWire::readTreeIsParsesTree_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("salesTaken"); // the root holds one list under "sales"
    // row adds one case. salesTaken defaults to false, so only the rows whose root object holds
    // exactly one list under "sales" pass true.
    const auto row = [](const char *name, const QByteArray &input, bool taken = false) {
        QTest::newRow(name) << input << taken;
    };
    row("key order kept", R"({"z":1,"a":2,"m":{"y":[1,2],"b":null}})");
    // With a repeated key, the tree keeps the key at the place it first appeared but takes the
    // value from its last occurrence.
    row("repeated key: first place, last value", R"({"a":1,"b":2,"a":{"c":3}})");
    row("repeated key inside a list", R"([{"k":1,"k":2},{"k":[3],"j":0,"k":"x"}])");
    row("an order growing after its lines",
        R"({"sales":[{"orderItems":[{"product":{"_id":"p","name":"Tea","GSTRate":18.0}},)"
        R"({"product":{"_id":"p"}}],"_id":"o1","total":"50","party":null,"kotId":""},)"
        R"({"orderItems":[],"_id":"o2","user":{"taxFile":"monthly"}}]})",
        true);
    row("number kinds", "[0,-0,-0.0,2.0,18446744073709551615,-9223372036854775808,1e-7]");
    row("texts", "[\"a\\\"b\",\"\\u20b9 \xe2\x82\xb9\",\"\"]");
    row("a bare value", " \"text\" ");
    row("empty containers", R"({"a":{},"b":[],"c":[{}, []]})");
    // This row and the five after it are texts that Json::parse refuses, so parseJson must give no
    // tree for each of them.
    row("no text", "");
    row("cut off", R"({"sales":[{"a":1})");
    row("trailing text", R"({"a":1} x)");
    row("number too big", "[1e400]");
    row("key not a text", "{1:2}");
    row("HTML", "<html>502</html>");
    // Only the root's own "sales" list is taken. Its elements of every kind go out whole, while
    // "sales" keys nested inside an element or under another key stay in the tree.
    row("sales of every shape",
        R"({"success":true,"sales":[{"a":[1,{"b":2}]},null,3,[4],{"sales":[5]}],"after":{"sales":[6]}})",
        true);
    row("no sales", R"({"success":true,"purchase":[{"a":1}]})");
    row("sales not a list", R"({"sales":{"a":[1]},"b":[2]})");
    // A root with "sales" twice takes nothing, and neither does a root whose "sales" appears only
    // deeper or a root that is a list.
    row("sales twice", R"({"sales":[{"a":1}],"sales":[{"a":2}]})");
    row("sales only deeper", R"({"x":{"sales":[1]},"y":[{"sales":[2]}]})");
    row("sales in a list", R"([{"sales":[1]}])");
}

// Read from a text or a stream (as a reply is read while it arrives): the same tree. With the list of sales
// taken out, each of its elements goes out whole and in order, and the tree keeps the list empty; where the
// root does not hold that list once, the taking says so.
void TestWire::readTreeIsParsesTree()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, salesTaken);
    // With no callback and exceptions turned off, Json::parse returns a discarded value on bad
    // input, and that gives the expected outcome for the rows that must fail.
    const Json expected = Json::parse(input.begin(), input.end(), nullptr, false);
    const std::optional<Json> read = wire::parseJson(std::string_view(input.constData(), input.size()));
    QCOMPARE(read.has_value(), !expected.is_discarded());
    if (read) {
        // sameJson tells 18 from 18.0, -0.0 from 0.0 and reordered keys apart, and the dumped
        // bytes must match as well.
        QVERIFY(wire::sameJson(*read, expected));
        QCOMPARE(wire::dumpBytes(*read), wire::dumpBytes(expected));
    }

    std::istringstream stream(input.toStdString());
    // The stream overload must reach the same answer as the string_view overload, including no
    // tree for the failing rows.
    const std::optional<Json> streamed = wire::parseJson(stream);
    QCOMPARE(streamed.has_value(), read.has_value());
    if (streamed)
        QVERIFY(wire::sameJson(*streamed, *read));

    Json taken = Json::array();
    wire::ListTaker taker{"sales", [&taken](Json &&element) { taken.push_back(std::move(element)); }};
    std::istringstream again(input.toStdString());
    // With a taker attached, each element of the root "sales" list is handed to its callback,
    // which here moves it into the array taken.
    const std::optional<Json> rest = wire::parseJson(again, SIZE_MAX, &taker);
    QCOMPARE(rest.has_value(), read.has_value());
    // taker.taken must match the row for every input, including texts that end too early, such as
    // the "cut off" row.
    QCOMPARE(taker.taken, salesTaken);
    if (!salesTaken)
        return;
    // The taken elements, gathered in order, must equal the list in the full tree, and the rest
    // must equal that tree with the list emptied rather than removed.
    QVERIFY(wire::sameJson(taken, (*read)["sales"]));
    Json emptied = *read;
    emptied["sales"] = Json::array();
    QVERIFY(wire::sameJson(*rest, emptied));
}

// An integer and a whole double, 0.0 and -0.0, a number and its text, and keys in another order
// all count as different.
void TestWire::sameJson_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal objects") << QByteArray(R"({"a":[1,"x",null],"b":2.5})")
                                   << QByteArray(R"({"a":[1,"x",null],"b":2.5})") << true;
    QTest::newRow("whole and fraction") << QByteArray(R"({"r":18})") << QByteArray(R"({"r":18.0})") << false;
    QTest::newRow("signed zero") << QByteArray("[0.0]") << QByteArray("[-0.0]") << false;
    QTest::newRow("number and its text") << QByteArray(R"({"r":1})") << QByteArray(R"({"r":"1"})") << false;
    QTest::newRow("key order") << QByteArray(R"({"a":1,"b":2})") << QByteArray(R"({"b":2,"a":1})") << false;
    QTest::newRow("an extra key") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1,"b":null})") << false;
    QTest::newRow("deep difference") << QByteArray(R"({"a":{"b":[1,{"c":true}]}})")
                                     << QByteArray(R"({"a":{"b":[1,{"c":false}]}})") << false;
    QTest::newRow("large unsigned") << QByteArray("[18446744073709551615]")
                                    << QByteArray("[18446744073709551615]") << true;
}

void TestWire::sameJson()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);
    QCOMPARE(wire::sameJson(Json::parse(a.toStdString()), Json::parse(b.toStdString())), same);
    // The swapped call checks that the answer does not depend on the order of the arguments.
    QCOMPARE(wire::sameJson(Json::parse(b.toStdString()), Json::parse(a.toStdString())), same);
}

// Expands to a main that runs TestWire without a GUI application object. The moc include supplies
// the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
