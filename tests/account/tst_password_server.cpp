// The server's password change: the checks of the body, the current password, the throttle it shares with
// sign-in, and the sessions it ends.

#include "../server/shop_client.h"

using shop::Json;

namespace {

Json change(const std::string &current, const std::string &fresh, const std::string &confirmation)
{
    return Json{{"oldPassword", current}, {"newPassword", fresh}, {"confirmPassword", confirmation}};
}

std::string message(const httplib::Result &r) { return bodyOf(r).value("message", ""); }

} // namespace

class TestPasswordServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aGoodChangeEndsEveryOtherSession()
    {
        TestServer server;
        shop::Shop owner(server, "owner@shop.in");
        const std::string otherTill = server.signIn("owner@shop.in");
        shop::Shop neighbour(server, "next@shop.in");

        const auto r = owner.put("/password/update", change("correct horse", "new pass 123", "new pass 123"));
        QCOMPARE(r->status, 200);
        QCOMPARE(server.client()->Get("/api/v1/me", withToken(otherTill))->status, 401);
        QCOMPARE(owner.get("/me")->status, 200);
        QCOMPARE(neighbour.get("/me")->status, 200);
        QVERIFY(server.signIn("owner@shop.in", "correct horse").empty());
        QVERIFY(!server.signIn("owner@shop.in", "new pass 123").empty());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("seven characters")
            << QByteArray::fromStdString(change("correct horse", "1234567", "1234567").dump()) << 400
            << "at least 8 characters";
        QTest::newRow("seven rupee signs in 21 bytes")
            << QByteArray::fromStdString(change("correct horse", "₹₹₹₹₹₹₹", "₹₹₹₹₹₹₹").dump()) << 400
            << "at least 8";
        QTest::newRow("confirmation differs in case")
            << QByteArray::fromStdString(change("correct horse", "Abcdefgh", "abcdefgh").dump()) << 400
            << "do not match";
        QTest::newRow("wrong current password")
            << QByteArray::fromStdString(change("wrong horse", "abcdefgh", "abcdefgh").dump()) << 403
            << "The current password is incorrect";
        QTest::newRow("no current password")
            << QByteArray(R"({"newPassword":"abcdefgh","confirmPassword":"abcdefgh"})") << 400
            << "\"oldPassword\" must be a text";
    }

    void refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        TestServer server;
        shop::Shop owner(server, "owner@shop.in");
        const auto r = owner.put("/password/update", Json::parse(body.toStdString()));
        QCOMPARE(r->status, status);
        QVERIFY2(QString::fromStdString(message(r)).contains(text), r->body.c_str());
        // Nothing changed: the old password still signs in.
        QVERIFY(!server.signIn("owner@shop.in", "correct horse").empty());
    }

    void wrongCurrentPasswordsAreThrottledWithTheSignIns()
    {
        TestServer server;
        shop::Shop owner(server, "owner@shop.in");
        for (int i = 0; i < 6; ++i)
            QVERIFY(server.signIn("owner@shop.in", "guess " + std::to_string(i)).empty());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(owner.put("/password/update", change("guess", "abcdefgh", "abcdefgh"))->status, 403);
        // Ten wrong passwords in all: even the right one is refused now, here and at sign-in.
        const auto locked = owner.put("/password/update", change("correct horse", "abcdefgh", "abcdefgh"));
        QCOMPARE(locked->status, 429);
        QVERIFY(shop::hasMessage(locked));
        QVERIFY(server.signIn("owner@shop.in", "correct horse").empty());
        server.advance(std::chrono::minutes(16));
        QCOMPARE(owner.put("/password/update", change("correct horse", "abcdefgh", "abcdefgh"))->status, 200);
    }

    void withoutASessionNothingIsChecked()
    {
        TestServer server;
        server.account("owner@shop.in");
        const auto r = server.client()->Put("/api/v1/password/update",
                                            change("correct horse", "abcdefgh", "abcdefgh").dump(),
                                            "application/json");
        QCOMPARE(r->status, 401);
        QVERIFY(!server.signIn("owner@shop.in", "correct horse").empty());
    }
};

QTEST_GUILESS_MAIN(TestPasswordServer)
#include "tst_password_server.moc"
