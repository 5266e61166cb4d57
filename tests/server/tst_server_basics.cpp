// Time texts, the reader of date-time texts, the rounding of computed money, reply numbers and route matching
// of the server.

#include "core/date_time.h"
#include "core/json.h"
#include "core/money.h"
#include "core/router.h"
#include "platform/time_zone.h"
#include "server.h"

#include <httplib.h>

#include <QTest>

#include <cmath>

using vserver::Json;
using vserver::TimeZone;

namespace {

// Builds milliseconds since the Unix epoch from a UTC civil date and time: daysFromCivil gives the
// day count, and hours, minutes and seconds are simply added on. Fields outside their usual range
// just carry, so a negative hour steps back across midnight. For example, (2024,3,5,-5,-30,0) is
// 2024-03-04 18:30 UTC, which is Kolkata midnight.
std::int64_t utcMs(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0)
{
    return (vserver::daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1000 + ms;
}

} // namespace

class TestServerBasics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a zone name, a UTC instant in milliseconds and the local ISO text with
    // milliseconds that localIso must write. For example, 08:37:09.120 UTC plus Kolkata's +05:30
    // gives 14:07:09.120.
    void localTimes_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<QString>("local");
        QTest::newRow("Kolkata, half-hour offset")
            << "Asia/Kolkata" << qint64(utcMs(2024, 3, 5, 8, 37, 9, 120)) << "2024-03-05T14:07:09.120";
        // 20:00 UTC plus 5:30 is 25:30, so the local day, month and year all roll over to
        // 2024-01-01 01:30.
        QTest::newRow("Kolkata, across midnight")
            << "Asia/Kolkata" << qint64(utcMs(2023, 12, 31, 20, 0, 0, 5)) << "2024-01-01T01:30:00.005";
        QTest::newRow("Berlin winter")
            << "Europe/Berlin" << qint64(utcMs(2024, 1, 15, 12, 0, 0)) << "2024-01-15T13:00:00.000";
        QTest::newRow("Berlin summer")
            << "Europe/Berlin" << qint64(utcMs(2024, 7, 15, 12, 0, 0)) << "2024-07-15T14:00:00.000";
        // past the table of transitions the file's rule takes over
        QTest::newRow("Berlin summer, far future")
            << "Europe/Berlin" << qint64(utcMs(2071, 7, 1, 12, 0, 0)) << "2071-07-01T14:00:00.000";
        // At 01:00 UTC on this day the offset changes from +1 to +2 hours. Local time jumps from
        // 01:59:59.999 straight to 03:00:00.000, so no 02:xx wall time is ever written.
        QTest::newRow("Berlin, just before the spring change")
            << "Europe/Berlin" << qint64(utcMs(2071, 3, 29, 0, 59, 59, 999)) << "2071-03-29T01:59:59.999";
        QTest::newRow("Berlin, at the spring change")
            << "Europe/Berlin" << qint64(utcMs(2071, 3, 29, 1, 0, 0)) << "2071-03-29T03:00:00.000";
        // Sydney is in the southern hemisphere, so its summer offset (+11) is in force in January
        // and +10 applies in July.
        QTest::newRow("Sydney summer spans new year")
            << "Australia/Sydney" << qint64(utcMs(2070, 1, 1, 0, 0, 0)) << "2070-01-01T11:00:00.000";
        QTest::newRow("Sydney winter")
            << "Australia/Sydney" << qint64(utcMs(2070, 7, 1, 0, 0, 0)) << "2070-07-01T10:00:00.000";
        // The instant is negative (before 1970), and summer time (-4 hours) gives 20:17 minus 4,
        // which is 16:17.
        QTest::newRow("New York before 1970")
            << "America/New_York" << qint64(utcMs(1969, 7, 20, 20, 17, 0)) << "1969-07-20T16:17:00.000";
        // One millisecond before the epoch has to land on the previous day, at 23:59:59.999. A
        // conversion that truncated toward zero would fail this row.
        QTest::newRow("UTC, negative milliseconds") << "UTC" << qint64(-1) << "1969-12-31T23:59:59.999";
    }
    void localTimes()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, utc);
        QFETCH(QString, local);
        QCOMPARE(QString::fromStdString(TimeZone::load(zone.toStdString()).localIso(utc)), local);
    }

    // The rows hold POSIX TZ rule strings, an instant in seconds (note the division by 1000) and
    // the expected offset in seconds east of UTC. In POSIX rules the sign runs the other way, so
    // "IST-5:30" means +19800 and "<-03>3" means -10800. The angle brackets quote a name that
    // contains a sign.
    void posixRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<int>("offset");
        QTest::newRow("fixed, east") << "IST-5:30" << qint64(0) << 19800;
        QTest::newRow("fixed, west, quoted name") << "<-03>3" << qint64(0) << -10800;
        // M3.2.0 is the second Sunday of March and M11.1.0 the first Sunday of November. July
        // falls between them, so the summer offset applies: -5h + 1h = -14400. December gets the
        // standard -18000.
        QTest::newRow("US rule, summer")
            << "EST5EDT,M3.2.0,M11.1.0" << qint64(utcMs(2030, 7, 1, 0, 0, 0) / 1000) << -14400;
        QTest::newRow("US rule, winter")
            << "EST5EDT,M3.2.0,M11.1.0" << qint64(utcMs(2030, 12, 1, 0, 0, 0) / 1000) << -18000;
        // A Jn day counts 1 to 365 and never counts February 29, so J60 is March 1 even in the
        // leap year 2028. With a standard offset of 0 and a change at 00:00, summer time (one hour
        // ahead) starts at 2028-03-01 00:00 UTC.
        QTest::newRow("Julian day without leap day")
            << "XXX0YYY,J60/0,J300/0" << qint64(utcMs(2028, 3, 1, 0, 0, 0) / 1000) << 3600;
        // One hour before the J60 change the standard offset of 0 still holds.
        QTest::newRow("Julian day, day before")
            << "XXX0YYY,J60/0,J300/0" << qint64(utcMs(2028, 2, 29, 23, 0, 0) / 1000) << 0;
    }
    void posixRules()
    {
        QFETCH(QString, rule);
        QFETCH(qint64, utc);
        QFETCH(int, offset);
        QCOMPARE(TimeZone::fromPosix(rule.toStdString()).offsetAt(utc), offset);
    }

    // Each name must make load throw std::runtime_error: an unknown zone, a path that climbs out
    // of the zone directory, an absolute path, and a file that is not a zone file.
    void badZonesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << "Mars/Olympus";
        QTest::newRow("climbs out") << "../../etc/passwd";
        QTest::newRow("absolute") << "/etc/localtime";
        QTest::newRow("not a zone file") << "zone1970.tab";
    }
    void badZonesAreRefused()
    {
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TimeZone::load(name.toStdString()));
    }

    // writeJson writes a double with no fractional part as a whole number (100.0 becomes 100, -0.0
    // becomes 0). It keeps real fractions as they are, keeps the order of keys, and leaves 1e+300
    // in exponent form.
    void numbersAreWrittenAsWholeWhenWhole_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::newRow("whole double") << R"({"a":100.0})"
                                      << R"({"a":100})";
        QTest::newRow("fraction kept") << R"({"a":95.23809523809524})"
                                       << R"({"a":95.23809523809524})";
        QTest::newRow("negative zero") << R"([-0.0])"
                                       << R"([0])";
        QTest::newRow("nested, order kept") << R"({"z":[1.5,2.0],"a":{"b":-3.0}})"
                                            << R"({"z":[1.5,2],"a":{"b":-3}})";
        QTest::newRow("beyond exact integers") << R"([1e+300])"
                                               << R"([1e+300])";
    }
    void numbersAreWrittenAsWholeWhenWhole()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        QCOMPARE(QString::fromStdString(vserver::writeJson(Json::parse(input.toStdString()))), written);
    }

    // The literal is split in two because a \x escape goes on eating hex digits, and 'b' is one.
    // The byte 0xff is not valid UTF-8. writeJson must not throw on it and must still write the
    // key.
    void invalidTextIsReplacedNotThrown()
    {
        const auto text = vserver::writeJson(Json{{"name", std::string("a\xff"
                                                                       "b")}});
        QVERIFY(text.find("\"name\"") != std::string::npos);
    }

    // Each row gives a request method and path, the route name the matched handler must reply
    // with, and the captured id.
    void routes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("route"); // "" = no route
        QTest::addColumn<QString>("id");
        // "/product/:id" is registered before "/product/count" in routes(), yet the literal
        // segment still wins.
        QTest::newRow("literal beats capture") << "GET"
                                               << "/product/count"
                                               << "count"
                                               << "";
        QTest::newRow("capture") << "GET"
                                 << "/product/abc"
                                 << "byId"
                                 << "abc";
        // Percent escapes are decoded after the path is split into segments, so %2F becomes a
        // slash inside the id instead of a separator. %20 and %3F give a space and '?'.
        QTest::newRow("escaped slash stays in one segment") << "GET"
                                                            << "/product/AB%2F1%202%3F"
                                                            << "byId"
                                                            << "AB/1 2?";
        // A decoded ".." is only a value for :id. It never climbs a level in the route.
        QTest::newRow("escaped dot-dot is a value") << "GET"
                                                    << "/product/%2E%2E"
                                                    << "byId"
                                                    << "..";
        // The form-encoding rule that turns '+' into a space is not applied to path segments.
        QTest::newRow("plus stays a plus") << "GET"
                                           << "/product/a+b"
                                           << "byId"
                                           << "a+b";
        // A capture needs at least one character, so "/product/" with an empty last segment
        // matches no route.
        QTest::newRow("empty capture") << "GET"
                                       << "/product/"
                                       << ""
                                       << "";
        QTest::newRow("case-sensitive") << "GET"
                                        << "/Product/count"
                                        << ""
                                        << "";
        QTest::newRow("other method") << "DELETE"
                                      << "/product/count"
                                      << ""
                                      << "";
        // The three-segment route captures x as id. "/product/x/y" below has no literal "stock"
        // and matches nothing.
        QTest::newRow("deeper literal") << "GET"
                                        << "/product/x/stock"
                                        << "stock"
                                        << "x";
        QTest::newRow("extra segment") << "GET"
                                       << "/product/x/y"
                                       << ""
                                       << "";
    }
    // Registers three GET routes and matches the row's path. The test checks that a match exists
    // exactly when a route name is expected and compares the captured id. It then calls the
    // matched handler through a Context built on an in-memory database, a default Config, UTC and
    // a clock that always returns 0.
    void routes()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, route);
        QFETCH(QString, id);
        vserver::Router router;
        // Each handler replies with its own name, so the reply body shows which route the router
        // picked.
        auto named = [](const char *name) {
            return [name](vserver::Context &) { return vserver::ok(Json{{"route", name}}); };
        };
        router.get("/product/:id", named("byId"));
        router.get("/product/count", named("count"));
        router.get("/product/:id/stock", named("stock"));
        const auto m = router.match(method.toStdString(), path.toStdString());
        QCOMPARE(m.has_value(), !route.isEmpty());
        if (!m)
            return;
        // When no id was captured, "" is compared instead, which matches rows such as "count".
        QCOMPARE(QString::fromStdString(m->params.count("id") ? m->params.at("id") : ""), id);
        httplib::Request request;
        vserver::Connection db(":memory:");
        const vserver::Config config;
        const vserver::Environment env{config, TimeZone::utc(), [] { return std::int64_t(0); }};
        vserver::Context ctx(request, db, env, m->params);
        QCOMPARE(QString::fromStdString((*m->handler)(ctx).body.at("route").get<std::string>()), route);
    }

    // The rows show that %, _ and a backslash in the needle must match only themselves.
    // likeContaining therefore has to escape them for the ESCAPE '\\' clause in the query, while
    // letter case is still ignored ("rice" finds "RICE").
    void likePatternsMatchLiterally_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<bool>("found");
        QTest::newRow("plain, any case") << "rice"
                                         << "Basmati RICE 5kg" << true;
        QTest::newRow("percent is a percent") << "50%"
                                              << "5000 off" << false;
        QTest::newRow("percent found") << "50%"
                                       << "flat 50% off" << true;
        QTest::newRow("underscore is an underscore") << "a_b"
                                                     << "axb" << false;
        QTest::newRow("backslash") << "a\\b"
                                   << "x a\\b y" << true;
        QTest::newRow("backslash is no escape") << "a\\b"
                                                << "x ab y" << false;
        QTest::newRow("quote") << "o'clock"
                               << "six o'clock tea" << true;
    }
    void likePatternsMatchLiterally()
    {
        QFETCH(QString, needle);
        QFETCH(QString, haystack);
        QFETCH(bool, found);
        vserver::Connection db(":memory:");
        // The query binds the haystack and the pattern and yields a single row. Its one column is
        // 1 when LIKE matched.
        auto s = db.query("SELECT ? LIKE ? ESCAPE '\\'", haystack.toStdString(),
                          vserver::likeContaining(needle.toStdString()));
        QVERIFY(s.step());
        QCOMPARE(s.integer(0) == 1, found);
    }

    // Malformed escapes (a non-hex digit, one digit, or none after '%') must make match throw
    // HttpError with status 400, not just report no route. QFAIL stops the test if a path gets
    // through.
    void badEscapesAre400()
    {
        vserver::Router router;
        router.get("/product/:id", [](vserver::Context &) { return vserver::ok({}); });
        for (const char *path : {"/product/%G1", "/product/%2", "/product/%"}) {
            try {
                router.match("GET", path);
                QFAIL(path);
            } catch (const vserver::HttpError &e) {
                QCOMPARE(e.status, 400);
            }
        }
    }

    // Every form the till's reader takes, each as the instant it names in Asia/Kolkata (+05:30).
    void acceptedForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<bool>("storable"); // may be stored for the till to read back
        // The times are on 2024-03-05 UTC, so a Kolkata wall time is given as itself minus 5:30.
        // For example, local 14:07:09 becomes at(8, 37, 9).
        const auto at = [](int h, int mi, int s, int ms = 0) {
            return qint64(utcMs(2024, 3, 5, h, mi, s, ms));
        };
        // A date alone means local midnight: 00:00 at +05:30 is 2024-03-04 18:30 UTC, written here
        // as at(-5, -30, 0).
        QTest::newRow("date alone, local midnight") << "2024-03-05" << at(-5, -30, 0) << true;
        QTest::newRow("ISO form, milliseconds") << "2024-03-05T14:07:09.120" << at(8, 37, 9, 120) << true;
        // Six fraction digits still come out as whole milliseconds: .120345 gives 120 ms.
        QTest::newRow("local form, microseconds")
            << "2024-03-05 14:07:09.120345" << at(8, 37, 9, 120) << true;
        QTest::newRow("minutes alone") << "2024-03-05T14:07" << at(8, 37, 0) << true;
        QTest::newRow("no fraction") << "2024-03-05T14:07:09" << at(8, 37, 9) << true;
        QTest::newRow("nine fraction digits") << "2024-03-05T14:07:09.123456789" << at(8, 37, 9, 123) << true;
        // A comma may stand for the decimal point, and ",5" is half a second, so 500 ms.
        QTest::newRow("comma fraction") << "2024-03-05T14:07:09,5" << at(8, 37, 9, 500) << true;
        // Z overrides the Kolkata zone: 18:30 UTC the day before is the same instant as Kolkata
        // midnight.
        QTest::newRow("UTC") << "2024-03-04T18:30:00.000Z" << at(-5, -30, 0) << true;
        QTest::newRow("lower-case z") << "2024-03-05T08:37:09z" << at(8, 37, 9) << true;
        QTest::newRow("offset with colon") << "2024-03-05T14:07:09+05:30" << at(8, 37, 9) << true;
        QTest::newRow("offset without colon") << "2024-03-05T14:07:09+0530" << at(8, 37, 9) << true;
        // An offset of two digits is hours only, so 13:37:09 minus 5 hours is 08:37:09 UTC.
        QTest::newRow("offset in hours") << "2024-03-05T13:37:09+05" << at(8, 37, 9) << true;
        QTest::newRow("negative offset") << "2024-03-05T03:37:09-05:00" << at(8, 37, 9) << true;
        // +14:00 is the largest offset accepted (22:37:09 - 14h = 08:37:09). +14:01 is among the
        // refused texts.
        QTest::newRow("largest offset") << "2024-03-05T22:37:09+14:00" << at(8, 37, 9) << true;
        // A blank is allowed between the time and the zone designator.
        QTest::newRow("blank before the zone") << "2024-03-05 08:37:09 Z" << at(8, 37, 9) << true;
        // Local midnight of a leap day falls on February 28 in UTC (00:00 - 5:30).
        QTest::newRow("leap day") << "2024-02-29T00:00:00" << qint64(utcMs(2024, 2, 28, 18, 30, 0)) << true;
        QTest::newRow("year 1") << "0001-01-01T00:00:00Z" << qint64(utcMs(1, 1, 1, 0, 0, 0)) << true;
        QTest::newRow("year 9999") << "9999-12-31T23:59:59Z" << qint64(utcMs(9999, 12, 31, 23, 59, 59))
                                   << true;
        // the report range and online orders take a zone after a date; the till's reader does not
        QTest::newRow("date with a zone") << "2024-03-05Z" << at(0, 0, 0) << false;
    }
    // The text is read against Asia/Kolkata. The test checks the instant it names and whether
    // storedDateTime accepts it for storage.
    void acceptedForms()
    {
        QFETCH(QString, text);
        QFETCH(qint64, utc);
        QFETCH(bool, storable);
        const auto zone = TimeZone::load("Asia/Kolkata");
        const auto instant = vserver::instantOf(text.toStdString(), zone);
        QVERIFY(instant);
        QCOMPARE(qint64(*instant), utc);
        QCOMPARE(vserver::storedDateTime(text.toStdString()), storable);
    }

    // Every text here must be refused by all three readers: parseDateTime, instantOf and
    // storedDateTime.
    void refusedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("day-first") << "05/03/2024";
        QTest::newRow("no such day") << "2024-02-30T10:00:00";
        QTest::newRow("not a leap year") << "2023-02-29";
        QTest::newRow("month 13") << "2024-13-01";
        QTest::newRow("day 0") << "2024-03-00";
        // Years run from 0001 to 9999 in exactly four digits, so year 0 and the five-digit year
        // below are refused.
        QTest::newRow("year 0") << "0000-01-01T10:00:00";
        QTest::newRow("five-digit year") << "12024-03-05";
        QTest::newRow("hour 24") << "2024-03-05T24:00:00";
        QTest::newRow("minute 60") << "2024-03-05T10:60";
        QTest::newRow("second 60") << "2024-03-05T10:00:60";
        QTest::newRow("hour alone") << "2024-03-05T10";
        QTest::newRow("one-digit hour") << "2024-03-05T9:00";
        QTest::newRow("empty fraction") << "2024-03-05T10:00:00.";
        QTest::newRow("ten fraction digits") << "2024-03-05T10:00:00.1234567890";
        QTest::newRow("fraction without seconds") << "2024-03-05T10:00.5";
        QTest::newRow("offset beyond 14:00") << "2024-03-05T10:00:00+14:01";
        QTest::newRow("offset of 99:99") << "2024-03-05T10:00:00+99:99";
        QTest::newRow("offset minutes 60") << "2024-03-05T10:00:00+05:60";
        QTest::newRow("offset of one digit") << "2024-03-05T10:00:00+5";
        QTest::newRow("offset of three digits") << "2024-03-05T10:00:00+053";
        QTest::newRow("trailing blank") << "2024-03-05T10:00:00 ";
        QTest::newRow("date and a blank") << "2024-03-05 ";
        QTest::newRow("leading blank") << " 2024-03-05";
        QTest::newRow("text after the zone") << "2024-03-05T10:00:00Zx";
        QTest::newRow("other separator") << "2024-03-05X10:00:00";
        QTest::newRow("slashes") << "2024/03/05";
        // The explicit length makes fromLatin1 keep the NUL inside the text, instead of ending the
        // string there as a plain C string would.
        QTest::newRow("NUL inside") << QString::fromLatin1("2024-03-05\0T10:00", 16);
    }
    void refusedTexts()
    {
        QFETCH(QString, text);
        const auto t = text.toStdString();
        QVERIFY(!vserver::parseDateTime(t));
        QVERIFY(!vserver::instantOf(t, TimeZone::utc()));
        QVERIFY(!vserver::storedDateTime(t));
    }

    // A wall-clock time takes the offset in force then, summer time included.
    void wallClockTimesFollowTheZone()
    {
        // Berlin is +1 in January and +2 in July, so 13:00 and 14:00 local both name 12:00 UTC. An
        // explicit Z sets the zone aside, so 14:00Z stays 14:00 UTC.
        const auto berlin = TimeZone::load("Europe/Berlin");
        QCOMPARE(*vserver::instantOf("2024-01-15T13:00:00", berlin), utcMs(2024, 1, 15, 12, 0, 0));
        QCOMPARE(*vserver::instantOf("2024-07-15T14:00:00", berlin), utcMs(2024, 7, 15, 12, 0, 0));
        QCOMPARE(*vserver::instantOf("2024-07-15T14:00:00Z", berlin), utcMs(2024, 7, 15, 14, 0, 0));
    }

    // roundToPaisa rounds to two decimals, following the binary value of the double rather than
    // its decimal spelling. 0.125 is exact in binary, so it rounds away from zero to 0.13. 1.005
    // is stored just below the half and gives 1.0.
    void paisaRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // The tiny leftover of floating subtraction must come out as 0, not as -0 and not as a
        // residue.
        QTest::newRow("residue of a settled ledger") << 10.2 - 10.1 - 0.1 << 0.0;
        QTest::newRow("negative residue") << -3.608224830031759e-16 << 0.0;
        // 10.1 + 20.2 is stored just under 30.3, and rounding brings it back to 30.3.
        QTest::newRow("sum with residue") << 10.1 + 20.2 << 30.3;
        QTest::newRow("exact half, away from zero") << 0.125 << 0.13;
        QTest::newRow("exact negative half") << -0.125 << -0.13;
        QTest::newRow("below a half in binary") << 1.005 << 1.0;  // 1.00499999999999989...
        QTest::newRow("above a half in binary") << 2.345 << 2.35; // 2.34500000000000019...
        QTest::newRow("whole") << 400.0 << 400.0;
        QTest::newRow("carry through nines") << 99.999 << 100.0;
        // -9.995 is stored as a value just short of the half in magnitude, so it rounds toward
        // zero to -9.99.
        QTest::newRow("negative carry") << -9.995 << -9.99; // -9.99499999999999992...
        QTest::newRow("largest amount") << 1e12 << 1e12;
        // At about 1e12 a double still has room for hundredths, so .994 rounds down to .99.
        QTest::newRow("large with cents") << 999999999999.994 << 999999999999.99;
    }
    void paisaRounding()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        const double r = vserver::roundToPaisa(value);
        QCOMPARE(r, rounded);
        // -0.0 compares equal to 0, so the sign bit is checked instead. The check passes when the
        // sign bit is clear or the value is nonzero.
        QVERIFY(!std::signbit(r) || r != 0); // never -0
    }
};

QTEST_GUILESS_MAIN(TestServerBasics)
#include "tst_server_basics.moc"
