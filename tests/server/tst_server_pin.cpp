// The shop's PIN lock against the real server on loopback.

#include "server_fixture.h"

#include "core/database.h"

#include <QTest>

using nlohmann::json;

namespace {

struct Shop {
    TestServer &server;
    std::string token;

    httplib::Result post(const std::string &path, const std::string &body) const
    {
        return server.client()->Post("/api/v1/" + path, withToken(token), body, "application/json");
    }
    httplib::Result post(const std::string &path, const json &body) const { return post(path, body.dump()); }
    int status(const std::string &path, const json &body) const { return post(path, body)->status; }
    bool pinSet() const
    {
        return bodyOf(server.client()->Get("/api/v1/pinstatus", withToken(token)))["status"] == true;
    }
    // the reply of "/verifypin" as written
    QString verify(long pin) const
    {
        return QString::fromStdString(post("verifypin", json{{"pin", pin}})->body);
    }
};

const QString kRight = R"({"success":true})";
const QString kWrong = R"({"success":false})";

bool hasMessage(const httplib::Result &r)
{
    const auto body = bodyOf(r);
    return body.is_object() && body.contains("message") && body["message"].is_string();
}

} // namespace

class TestServerPin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setChangeAndDelete()
    {
        TestServer s;
        s.account();
        const Shop shop{s, s.signIn()};
        const auto status = s.client()->Get("/api/v1/pinstatus", withToken(shop.token));
        QCOMPARE(status->status, 200);
        QCOMPARE(bodyOf(status)["status"].dump(), "false");

        QCOMPARE(shop.status("getpin", {{"pin", 482913}}), 200);
        QVERIFY(shop.pinSet());
        QCOMPARE(shop.verify(482913), kRight);
        QCOMPARE(shop.verify(482914), kWrong);

        // a second PIN cannot replace the first without the old one
        const auto again = shop.post("getpin", json{{"pin", 111111}});
        QCOMPARE(again->status, 409);
        QVERIFY(hasMessage(again));
        QCOMPARE(shop.verify(482913), kRight);

        const auto wrongOld = shop.post("editpin", json{{"newPin", 222222}, {"oldPin", 482910}});
        QCOMPARE(wrongOld->status, 403);
        QVERIFY(hasMessage(wrongOld));
        QCOMPARE(shop.verify(482913), kRight);

        QCOMPARE(shop.status("editpin", {{"newPin", 222222}, {"oldPin", 482913}}), 200);
        QCOMPARE(shop.verify(222222), kRight);
        QCOMPARE(shop.verify(482913), kWrong);

        const auto wrongDelete = shop.post("deletepin", json{{"pin", 482913}});
        QCOMPARE(wrongDelete->status, 403);
        QVERIFY(hasMessage(wrongDelete));
        QVERIFY(shop.pinSet());

        QCOMPARE(shop.status("deletepin", {{"pin", 222222}}), 200);
        QVERIFY(!shop.pinSet());
        QCOMPARE(shop.status("getpin", {{"pin", 333333}}), 200); // a new first PIN once deleted
        QCOMPARE(shop.verify(333333), kRight);
    }

    void leadingZerosDoNotTravel()
    {
        TestServer s;
        s.account();
        const Shop shop{s, s.signIn()};
        QCOMPARE(shop.status("getpin", {{"pin", 7}}), 200); // typed as "000007"
        QCOMPARE(shop.verify(7), kRight);
        QCOMPARE(shop.verify(700000), kWrong);
    }

    void withoutAPin()
    {
        TestServer s;
        s.account();
        const Shop shop{s, s.signIn()};
        QCOMPARE(shop.verify(123456), kWrong);
        for (const auto &[path, body] : {std::pair{"editpin", json{{"newPin", 1}, {"oldPin", 2}}},
                                         std::pair{"deletepin", json{{"pin", 2}}}}) {
            const auto r = shop.post(path, body);
            QCOMPARE(r->status, 404);
            QVERIFY(hasMessage(r));
        }
    }

    void malformedPins_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("text") << "verifypin"
                              << R"({"pin":"482913"})";
        QTest::newRow("seven digits") << "verifypin"
                                      << R"({"pin":1234567})";
        QTest::newRow("negative") << "verifypin"
                                  << R"({"pin":-1})";
        QTest::newRow("fraction") << "verifypin"
                                  << R"({"pin":4829.5})";
        QTest::newRow("flag") << "verifypin"
                              << R"({"pin":true})";
        QTest::newRow("huge") << "verifypin"
                              << R"({"pin":18446744073709551615})";
        QTest::newRow("missing") << "verifypin"
                                 << R"({"PIN":482913})";
        QTest::newRow("not JSON") << "verifypin"
                                  << R"(pin=482913)";
        QTest::newRow("set, text") << "getpin"
                                   << R"({"pin":"000000"})";
        QTest::newRow("change, new missing") << "editpin"
                                             << R"({"oldPin":482913})";
        QTest::newRow("change, old text") << "editpin"
                                          << R"({"newPin":111111,"oldPin":"482913"})";
        QTest::newRow("delete, null") << "deletepin"
                                      << R"({"pin":null})";
    }
    void malformedPins()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        TestServer s;
        s.account();
        const Shop shop{s, s.signIn()};
        QCOMPARE(shop.status("getpin", {{"pin", 482913}}), 200);
        for (int i = 0; i < 6; ++i) {
            const auto r = shop.post(path.toStdString(), body.toStdString());
            QCOMPARE(r->status, 400);
            QVERIFY(hasMessage(r));
        }
        // refused input is not a wrong PIN: no lock-out, and the PIN is as it was
        QCOMPARE(shop.verify(482913), kRight);
    }

    void fiveWrongPinsLockFifteenMinutes()
    {
        TestServer s;
        s.account();
        const Shop shop{s, s.signIn()};
        QCOMPARE(shop.status("getpin", {{"pin", 482913}}), 200);
        QCOMPARE(shop.verify(1), kWrong);
        QCOMPARE(shop.status("editpin", {{"newPin", 5}, {"oldPin", 2}}), 403);
        QCOMPARE(shop.status("deletepin", {{"pin", 3}}), 403);
        QCOMPARE(shop.verify(4), kWrong);
        QCOMPARE(shop.verify(482913), kRight); // four wrong: still open
        s.advance(std::chrono::minutes(10));
        QCOMPARE(shop.verify(5), kWrong); // the fifth within the window

        // every PIN check refuses, the right PIN included; the status still answers, as every guarded action of
        // every till asks it first
        const auto refused = [](const httplib::Result &r) { return r && r->status == 429 && hasMessage(r); };
        QCOMPARE(s.client()->Get("/api/v1/pinstatus", withToken(shop.token))->status, 200);
        QVERIFY(shop.pinSet());
        QVERIFY(refused(shop.post("verifypin", json{{"pin", 482913}})));
        QVERIFY(refused(shop.post("editpin", json{{"newPin", 1}, {"oldPin", 482913}})));
        QVERIFY(refused(shop.post("deletepin", json{{"pin", 482913}})));
        s.advance(std::chrono::minutes(4));
        QVERIFY(refused(shop.post("verifypin", json{{"pin", 482913}})));

        s.advance(std::chrono::minutes(1)
                  + std::chrono::seconds(30)); // the first wrong PIN leaves the window
        QCOMPARE(s.client()->Get("/api/v1/pinstatus", withToken(shop.token))->status, 200);
        QCOMPARE(shop.verify(482913), kRight);
        QVERIFY(shop.pinSet());
    }

    void pinsBelongToTheirShop()
    {
        TestServer s;
        s.account("first@shop.in");
        s.account("second@shop.in");
        const Shop first{s, s.signIn("first@shop.in")};
        const Shop second{s, s.signIn("second@shop.in")};
        QCOMPARE(first.status("getpin", {{"pin", 482913}}), 200);
        QVERIFY(!second.pinSet());
        QCOMPARE(second.verify(482913), kWrong);
        QCOMPARE(second.status("getpin", {{"pin", 654321}}), 200);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(second.verify(i), kWrong);
        QCOMPARE(second.post("verifypin", json{{"pin", 654321}})->status, 429);
        QCOMPARE(first.verify(482913), kRight); // the other shop's lock-out is not this one's
        QCOMPARE(first.verify(654321), kWrong);
    }

    void storedAsArgon2idHash()
    {
        TestServer s;
        s.account();
        const Shop shop{s, s.signIn()};
        QCOMPARE(shop.status("getpin", {{"pin", 482913}}), 200);
        vserver::Connection db(s.database);
        auto row = db.query("SELECT pin_hash FROM pins");
        QVERIFY(row.step());
        const auto hash = row.text(0);
        QVERIFY(hash.rfind("$argon2id$", 0) == 0);
        QVERIFY(hash.find("482913") == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestServerPin)
#include "tst_server_pin.moc"
