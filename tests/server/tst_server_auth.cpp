// Sign-in, sessions, the user, the password and the version check against the real server on loopback.

#include "server_fixture.h"

#include <QRegularExpression>

#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

const std::string kEmail = "owner@shop.in";
const std::string kPassword = "correct horse";

httplib::Result login(TestServer &s, const json &body)
{
    return s.client()->Post("/api/v1/login", body.dump(), "application/json");
}

// a JSON value as text: strings bare, anything else as written
QString text(const ordered_json &v)
{
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
}

bool isHex(const std::string &text, std::size_t size)
{
    return text.size() == size && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// {"message": "..."} with a non-empty text
bool hasMessage(const httplib::Result &r)
{
    const auto body = bodyOf(r);
    return body.is_object() && body.contains("message") && body["message"].is_string()
           && !body["message"].get<std::string>().empty();
}

} // namespace

class TestServerAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionIsPublicAndConfigurable_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("announced");
        QTest::newRow("default") << QString() << "1.0.2";
        QTest::newRow("setting") << "1.1.0"
                                 << "1.1.0";
    }
    void versionIsPublicAndConfigurable()
    {
        QFETCH(QString, configured);
        QFETCH(QString, announced);
        vserver::Config config;
        if (!configured.isEmpty())
            config.announcedVersion = configured.toStdString();
        TestServer s(config);
        const auto r = s.client()->Get("/api/v1/version/latest/vantrel");
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QCOMPARE(QString::fromStdString(bodyOf(r)["data"]["version"].get<std::string>()), announced);
    }

    void signInAnswersTokenUserAndCookie()
    {
        TestServer s;
        const auto id = s.account();
        const auto r = login(s,
                             {{"email", "Owner@Shop.IN"}, {"password", kPassword}}); // e-mail case is ignored
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const auto body = bodyOf(r);
        std::vector<std::string> keys;
        for (const auto &item : body.items())
            keys.push_back(item.key());
        QCOMPARE(keys, (std::vector<std::string>{"success", "token", "user"}));
        QCOMPARE(text(body["success"]), "true");
        const auto token = body["token"].get<std::string>();
        QVERIFY(isHex(token, 64));

        const auto cookie = r->get_header_value("Set-Cookie");
        QVERIFY(cookie.rfind("token=" + token + ";", 0) == 0);
        QVERIFY(cookie.find("HttpOnly") != std::string::npos);
        QVERIFY(cookie.find("Path=/") != std::string::npos);

        const auto &user = body["user"];
        QCOMPARE(user["_id"].get<std::string>(), id);
        QVERIFY(isHex(id, 24));
        QCOMPARE(text(user["email"]), QString::fromStdString(kEmail));
        QCOMPARE(text(user["businessName"]), "Sharma Stores");
        QCOMPARE(text(user["address"]), "14 MG Road, Indore, Madhya Pradesh");
        QVERIFY(user["phoneNumber"].is_number_integer());
        QCOMPARE(user["phoneNumber"].get<long long>(), 9876543210LL);
        QCOMPARE(text(user["GstIN"]), "23ABCDE1234F1Z5");
        QVERIFY(user["dlNum"].is_null());
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                    .match(QString::fromStdString(user["createdAt"].get<std::string>()))
                    .hasMatch());
        QVERIFY(r->body.find("password") == std::string::npos);
        QVERIFY(r->body.find("$argon2") == std::string::npos);
    }

    void refusedSignIns_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("wrong password") << R"({"email":"owner@shop.in","password":"correct horsE"})" << 401;
        QTest::newRow("unknown e-mail") << R"({"email":"nobody@shop.in","password":"correct horse"})" << 401;
        QTest::newRow("empty texts") << R"({"email":"","password":""})" << 401;
        QTest::newRow("password not a text") << R"({"email":"owner@shop.in","password":12345678})" << 400;
        QTest::newRow("no password") << R"({"email":"owner@shop.in"})" << 400;
        QTest::newRow("not JSON") << R"(email=owner@shop.in&password=x)" << 400;
        QTest::newRow("truncated JSON") << "{\"email\":\"owner@shop.in\",\"pass" << 400;
        QTest::newRow("JSON but not an object") << R"(["owner@shop.in","correct horse"])" << 400;
        QTest::newRow("no body") << "" << 400;
    }
    void refusedSignIns()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        TestServer s;
        s.account();
        const auto r = s.client()->Post("/api/v1/login", body.toStdString(), "application/json");
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QVERIFY(hasMessage(r));
        QVERIFY(r->get_header_value("Set-Cookie").empty());
        QVERIFY(r->get_header_value("Content-Type").rfind("application/json", 0) == 0);
    }

    void signInIsThrottledPerAccount()
    {
        TestServer s;
        s.account();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(login(s, {{"email", kEmail}, {"password", "guess " + std::to_string(i)}})->status, 401);
        // the right password is refused too while the account is throttled
        auto r = login(s, {{"email", kEmail}, {"password", kPassword}});
        QCOMPARE(r->status, 429);
        QVERIFY(hasMessage(r));
        s.advance(std::chrono::minutes(14));
        QCOMPARE(login(s, {{"email", kEmail}, {"password", kPassword}})->status, 429);
        s.advance(std::chrono::minutes(2));
        QCOMPARE(login(s, {{"email", kEmail}, {"password", kPassword}})->status, 200);
    }

    // Every till of an embedded backend signs in from 127.0.0.1: one mistyping colleague locks out only
    // their own account.
    void wrongPasswordsLockOnlyTheirAccount()
    {
        TestServer s;
        s.account();
        s.account("second@shop.in", "second password");
        for (int i = 0; i < 11; ++i)
            QVERIFY(login(s, {{"email", kEmail}, {"password", "guess " + std::to_string(i)}})->status != 200);
        QCOMPARE(login(s, {{"email", kEmail}, {"password", kPassword}})->status, 429);
        QCOMPARE(login(s, {{"email", "second@shop.in"}, {"password", "second password"}})->status, 200);
    }

    // Sign-ins hash outside the write lock and look-ups read in read transactions: no look-up waits for a
    // sign-in, and none is ever answered 500 for a busy database.
    void lookUpsWhileAnotherSessionSignsIn()
    {
        TestServer s;
        s.account();
        const auto token = s.signIn();
        auto client = s.client();
        const auto made = client->Post("/api/v1/inventory/new", withToken(token),
                                       R"({"name":"Green Tea","barCode":"8901234500101"})",
                                       "application/json");
        QCOMPARE(made->status, 201);
        std::atomic<bool> stop{false};
        std::atomic<int> signIns{0};
        std::thread signer([&] {
            auto other = s.client();
            while (!stop) {
                const auto r = other->Post("/api/v1/login",
                                           json{{"email", kEmail}, {"password", kPassword}}.dump(),
                                           "application/json");
                if (r && r->status == 200)
                    ++signIns;
            }
        });
        std::vector<int> statuses;
        for (int i = 0; i < 300; ++i) {
            const auto r = client->Get("/api/v1/inventory/barcode/8901234500101", withToken(token));
            statuses.push_back(r ? r->status : 0);
        }
        stop = true;
        signer.join();
        QVERIFY(signIns > 0);
        QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), qsizetype(statuses.size()));
    }

    void signInIsThrottledPerAddress()
    {
        TestServer s;
        s.account();
        // failures spread over many e-mails still come from one address, up to a much higher ceiling
        for (int i = 0; i < 100; ++i)
            QCOMPARE(
                login(s, {{"email", "user" + std::to_string(i) + "@shop.in"}, {"password", "x"}})->status,
                401);
        const auto r = login(s, {{"email", kEmail}, {"password", kPassword}});
        QCOMPARE(r->status, 429);
        QVERIFY(hasMessage(r));
    }

    void routesNeedAValidToken_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("me") << "GET"
                            << "/api/v1/me";
        QTest::newRow("get-token") << "GET"
                                   << "/api/v1/get-token";
        QTest::newRow("password") << "PUT"
                                  << "/api/v1/password/update";
        QTest::newRow("pin status") << "GET"
                                    << "/api/v1/pinstatus";
        QTest::newRow("verify pin") << "POST"
                                    << "/api/v1/verifypin";
    }
    void routesNeedAValidToken()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        vserver::Config config;
        config.tokenLifetimeHours = 1;
        TestServer s(config);
        s.account();
        const auto token = s.signIn();
        QVERIFY(!token.empty());
        auto send = [&](const httplib::Headers &headers) {
            httplib::Request req;
            req.method = method.toStdString();
            req.path = path.toStdString();
            req.headers = headers;
            req.body = R"({"pin":123456,"oldPassword":"a","newPassword":"b","confirmPassword":"b"})";
            req.set_header("Content-Type", "application/json");
            return s.client()->send(req);
        };
        const std::vector<std::pair<const char *, httplib::Headers>> refused = {
            {"no cookie", {}},
            {"empty token", withToken("")},
            {"unknown token", withToken(std::string(64, 'a'))},
            {"token in another cookie", {{"Cookie", "session=" + token}}},
        };
        for (const auto &[what, headers] : refused) {
            const auto r = send(headers);
            QVERIFY2(r && r->status == 401 && hasMessage(r), what);
        }
        s.advance(std::chrono::minutes(61));
        const auto expired = send({{"Cookie", "theme=dark; token=" + token}});
        QCOMPARE(expired->status, 401);
        QVERIFY(hasMessage(expired));
    }

    void meAnswersTheSignedInShop()
    {
        TestServer s;
        const auto id = s.account();
        s.account("other@shop.in");
        const auto r = s.client()->Get("/api/v1/me", withToken(s.signIn()));
        QCOMPARE(r->status, 200);
        const auto user = bodyOf(r)["user"];
        QCOMPARE(user["_id"].get<std::string>(), id);
        QCOMPARE(text(user["email"]), QString::fromStdString(kEmail));
        QVERIFY(user["phoneNumber"].is_number_integer());
    }

    void getTokenKeepsTheOldOneValid()
    {
        TestServer s;
        s.account();
        const auto first = s.signIn();
        const auto r = s.client()->Get("/api/v1/get-token", withToken(first));
        QCOMPARE(r->status, 200);
        const auto second = bodyOf(r)["token"].get<std::string>();
        QVERIFY(isHex(second, 64));
        QVERIFY(second != first);
        QVERIFY(r->get_header_value("Set-Cookie").rfind("token=" + second + ";", 0) == 0);
        QCOMPARE(s.client()->Get("/api/v1/me", withToken(first))->status, 200);
        QCOMPARE(s.client()->Get("/api/v1/me", withToken(second))->status, 200);
    }

    void parallelRequestsAllSucceed()
    {
        TestServer s;
        s.account();
        const auto token = s.signIn();
        std::atomic<int> good{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                const auto c = s.client();
                for (int i = 0; i < 15; ++i) {
                    const auto renewed = c->Get("/api/v1/get-token", withToken(token));
                    const auto me = c->Get("/api/v1/me", withToken(token));
                    good += renewed && renewed->status == 200 && me && me->status == 200;
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(good.load(), 8 * 15);
    }

    void refusedPasswordChanges_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("status");
        QTest::newRow("wrong old password") << "correct horsE"
                                            << "battery staple"
                                            << "battery staple" << 403;
        QTest::newRow("empty old password") << ""
                                            << "battery staple"
                                            << "battery staple" << 403;
        QTest::newRow("confirmation differs in case") << kPassword.c_str() << "battery staple"
                                                      << "Battery staple" << 400;
        QTest::newRow("seven characters") << kPassword.c_str() << "1234567"
                                          << "1234567" << 400;
        QTest::newRow("seven characters, not ASCII") << kPassword.c_str() << "पासवर्ड"
                                                     << "पासवर्ड" << 400;
    }
    void refusedPasswordChanges()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(int, status);
        TestServer s;
        s.account();
        const auto token = s.signIn();
        const json body{{"oldPassword", oldPassword.toStdString()},
                        {"newPassword", newPassword.toStdString()},
                        {"confirmPassword", confirmation.toStdString()}};
        const auto r = s.client()->Put("/api/v1/password/update", withToken(token), body.dump(),
                                       "application/json");
        QCOMPARE(r->status, status);
        QVERIFY(hasMessage(r));
        QVERIFY(!s.signIn(kEmail, kPassword).empty()); // nothing changed
    }

    void passwordChangeTakesEffect()
    {
        TestServer s;
        s.account();
        const auto token = s.signIn();
        const json body{
            {"oldPassword", kPassword}, {"newPassword", "12345678"}, {"confirmPassword", "12345678"}};
        const auto r = s.client()->Put("/api/v1/password/update", withToken(token), body.dump(),
                                       "application/json");
        QCOMPARE(r->status, 200);
        QVERIFY(s.signIn(kEmail, kPassword).empty());
        QVERIFY(!s.signIn(kEmail, "12345678").empty());
        QCOMPARE(s.client()->Get("/api/v1/me", withToken(token))->status, 200); // the session goes on
    }

    void faultsAnswerJson_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<int>("status");
        QTest::newRow("body over the limit") << "POST"
                                             << "/api/v1/login" << 5000 << 413;
        QTest::newRow("body over the limit, signed-in route") << "PUT"
                                                              << "/api/v1/password/update" << 5000 << 413;
        QTest::newRow("unknown path") << "GET"
                                      << "/api/v1/nothing/here" << 0 << 404;
        QTest::newRow("outside the base path") << "GET"
                                               << "/login" << 0 << 404;
        QTest::newRow("wrong case") << "GET"
                                    << "/api/v1/Me" << 0 << 404;
        QTest::newRow("wrong method") << "DELETE"
                                      << "/api/v1/login" << 0 << 404;
        QTest::newRow("bad escape") << "GET"
                                    << "/api/v1/me%G0" << 0 << 400;
    }
    void faultsAnswerJson()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, bodySize);
        QFETCH(int, status);
        vserver::Config config;
        config.bodyLimit = 4096;
        TestServer s(config);
        httplib::Request req;
        req.method = method.toStdString();
        req.path = path.toStdString();
        if (bodySize) {
            req.body = "{\"email\":\"" + std::string(static_cast<std::size_t>(bodySize), 'a') + "\"}";
            req.set_header("Content-Type", "application/json");
        }
        const auto r = s.client()->send(req);
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QVERIFY(hasMessage(r));
        QVERIFY(r->get_header_value("Content-Type").rfind("application/json", 0) == 0);
    }

    void consoleShowsRequestLinesOnly()
    {
        TestServer s;
        s.account();
        const auto wrong = "wrong password 1";
        QCOMPARE(login(s, {{"email", kEmail}, {"password", wrong}})->status, 401);
        const auto token = s.signIn();
        const auto renewed =
            bodyOf(s.client()->Get("/api/v1/get-token", withToken(token)))["token"].get<std::string>();
        const json change{{"oldPassword", kPassword},
                          {"newPassword", "battery staple"},
                          {"confirmPassword", "battery staple"}};
        QCOMPARE(s.client()
                     ->Put("/api/v1/password/update", withToken(renewed), change.dump(), "application/json")
                     ->status,
                 200);
        // the change ended every other session: the PIN calls go with the renewed one
        QCOMPARE(s.client()
                     ->Post("/api/v1/getpin", withToken(renewed), R"({"pin":482913})", "application/json")
                     ->status,
                 200);
        QCOMPARE(s.client()
                     ->Post("/api/v1/verifypin", withToken(renewed), R"({"pin":482914})", "application/json")
                     ->status,
                 200);
        QCOMPARE(s.client()->Get("/api/v1/me?token=" + token)->status, 401);

        // a line is printed once its reply has gone out, so the last one may trail the reply
        QTRY_COMPARE(s.printed().size(), 7u);
        const auto lines = s.printed();
        const QRegularExpression shape("^(GET|POST|PUT|DELETE) /api/v1/[a-z/-]+ \\d{3}$");
        for (const auto &line : lines) {
            QVERIFY2(shape.match(QString::fromStdString(line)).hasMatch(), line.c_str());
            for (const std::string &secret : {kPassword, std::string(wrong), std::string("battery staple"),
                                              token, renewed, std::string("482913"), std::string("482914")})
                QVERIFY2(line.find(secret) == std::string::npos, line.c_str());
        }
        // lines of requests on different connections may be printed in either order
        QVERIFY(std::find(lines.begin(), lines.end(), "POST /api/v1/login 401") != lines.end());
    }
};

QTEST_GUILESS_MAIN(TestServerAuth)
#include "tst_server_auth.moc"
