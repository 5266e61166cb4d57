// Time texts, reply numbers and route matching of the server.

#include "core/json.h"
#include "core/router.h"
#include "platform/time_zone.h"
#include "server.h"

#include <httplib.h>

#include <QTest>

using vserver::Json;
using vserver::TimeZone;

namespace {

std::int64_t utcMs(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0)
{
    return (vserver::daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1000 + ms;
}

} // namespace

class TestServerBasics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localTimes_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<QString>("local");
        QTest::newRow("Kolkata, half-hour offset")
            << "Asia/Kolkata" << qint64(utcMs(2024, 3, 5, 8, 37, 9, 120)) << "2024-03-05T14:07:09.120";
        QTest::newRow("Kolkata, across midnight")
            << "Asia/Kolkata" << qint64(utcMs(2023, 12, 31, 20, 0, 0, 5)) << "2024-01-01T01:30:00.005";
        QTest::newRow("Berlin winter")
            << "Europe/Berlin" << qint64(utcMs(2024, 1, 15, 12, 0, 0)) << "2024-01-15T13:00:00.000";
        QTest::newRow("Berlin summer")
            << "Europe/Berlin" << qint64(utcMs(2024, 7, 15, 12, 0, 0)) << "2024-07-15T14:00:00.000";
        // past the table of transitions the file's rule takes over
        QTest::newRow("Berlin summer, far future")
            << "Europe/Berlin" << qint64(utcMs(2071, 7, 1, 12, 0, 0)) << "2071-07-01T14:00:00.000";
        QTest::newRow("Berlin, just before the spring change")
            << "Europe/Berlin" << qint64(utcMs(2071, 3, 29, 0, 59, 59, 999)) << "2071-03-29T01:59:59.999";
        QTest::newRow("Berlin, at the spring change")
            << "Europe/Berlin" << qint64(utcMs(2071, 3, 29, 1, 0, 0)) << "2071-03-29T03:00:00.000";
        QTest::newRow("Sydney summer spans new year")
            << "Australia/Sydney" << qint64(utcMs(2070, 1, 1, 0, 0, 0)) << "2070-01-01T11:00:00.000";
        QTest::newRow("Sydney winter")
            << "Australia/Sydney" << qint64(utcMs(2070, 7, 1, 0, 0, 0)) << "2070-07-01T10:00:00.000";
        QTest::newRow("New York before 1970")
            << "America/New_York" << qint64(utcMs(1969, 7, 20, 20, 17, 0)) << "1969-07-20T16:17:00.000";
        QTest::newRow("UTC, negative milliseconds") << "UTC" << qint64(-1) << "1969-12-31T23:59:59.999";
    }
    void localTimes()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, utc);
        QFETCH(QString, local);
        QCOMPARE(QString::fromStdString(TimeZone::load(zone.toStdString()).localIso(utc)), local);
    }

    void posixRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<int>("offset");
        QTest::newRow("fixed, east") << "IST-5:30" << qint64(0) << 19800;
        QTest::newRow("fixed, west, quoted name") << "<-03>3" << qint64(0) << -10800;
        QTest::newRow("US rule, summer")
            << "EST5EDT,M3.2.0,M11.1.0" << qint64(utcMs(2030, 7, 1, 0, 0, 0) / 1000) << -14400;
        QTest::newRow("US rule, winter")
            << "EST5EDT,M3.2.0,M11.1.0" << qint64(utcMs(2030, 12, 1, 0, 0, 0) / 1000) << -18000;
        QTest::newRow("Julian day without leap day")
            << "XXX0YYY,J60/0,J300/0" << qint64(utcMs(2028, 3, 1, 0, 0, 0) / 1000) << 3600;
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

    void invalidTextIsReplacedNotThrown()
    {
        const auto text = vserver::writeJson(Json{{"name", std::string("a\xff"
                                                                       "b")}});
        QVERIFY(text.find("\"name\"") != std::string::npos);
    }

    void routes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("route"); // "" = no route
        QTest::addColumn<QString>("id");
        QTest::newRow("literal beats capture") << "GET"
                                               << "/product/count"
                                               << "count"
                                               << "";
        QTest::newRow("capture") << "GET"
                                 << "/product/abc"
                                 << "byId"
                                 << "abc";
        QTest::newRow("escaped slash stays in one segment") << "GET"
                                                            << "/product/AB%2F1%202%3F"
                                                            << "byId"
                                                            << "AB/1 2?";
        QTest::newRow("escaped dot-dot is a value") << "GET"
                                                    << "/product/%2E%2E"
                                                    << "byId"
                                                    << "..";
        QTest::newRow("plus stays a plus") << "GET"
                                           << "/product/a+b"
                                           << "byId"
                                           << "a+b";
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
        QTest::newRow("deeper literal") << "GET"
                                        << "/product/x/stock"
                                        << "stock"
                                        << "x";
        QTest::newRow("extra segment") << "GET"
                                       << "/product/x/y"
                                       << ""
                                       << "";
    }
    void routes()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, route);
        QFETCH(QString, id);
        vserver::Router router;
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
        QCOMPARE(QString::fromStdString(m->params.count("id") ? m->params.at("id") : ""), id);
        httplib::Request request;
        vserver::Connection db(":memory:");
        const vserver::Config config;
        const vserver::Environment env{config, TimeZone::utc(), [] { return std::int64_t(0); }};
        vserver::Context ctx(request, db, env, m->params);
        QCOMPARE(QString::fromStdString((*m->handler)(ctx).body.at("route").get<std::string>()), route);
    }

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
        auto s = db.query("SELECT ? LIKE ? ESCAPE '\\'", haystack.toStdString(),
                          vserver::likeContaining(needle.toStdString()));
        QVERIFY(s.step());
        QCOMPARE(s.integer(0) == 1, found);
    }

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
};

QTEST_GUILESS_MAIN(TestServerBasics)
#include "tst_server_basics.moc"
