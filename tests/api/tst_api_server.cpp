// The session against the real server, started in-process behind the recording proxy.
#include "await_task.h"
#include "output_capture.h"
#include "real_server.h"

#include "services/api_v1.h"
#include "services/auth.h"
#include "services/cookie_jar.h"
#include "services/dio_interceptor.h"
#include "services/user.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

class TestApiServer : public QObject {
    Q_OBJECT

    std::unique_ptr<RealServer> server;
    // Every message the interceptor passes to its sink is appended here, so tests can compare it
    // with what a user would have been shown.
    QStringList shown;

    // The jar belongs to ApiV1Service and is shared by every test, which is why init empties it
    // instead of creating a new one.
    PersistentCookieJar *jar() { return ApiV1Service::cookieJar(); }

    static QByteArray cookieHeaderOf(const ScriptedRequest &r) { return r.header("cookie"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt test mode sends QStandardPaths lookups to test directories, so the jar's stored
        // cookies stay out of the user's real locations.
        QStandardPaths::setTestModeEnabled(true);
        // The lambda captures this; the sink stays set for the whole run, and init clears the list
        // before each test.
        CustomInterceptor::setMessageSink([this](const QString &m) { shown.append(m); });
    }

    void init()
    {
        // Each test gets a new server, so recorded requests and the account from one test never
        // reach the next.
        server = std::make_unique<RealServer>();
        // The jar is emptied before initCookiesManager runs, so the manager starts with no session
        // left from an earlier test.
        jar()->deleteAll();
        shown.clear();
        awaitTask(ApiV1Service::initCookiesManager());
    }

    void cleanup() { server.reset(); }

    void signInStoresTheCookieAndLaterRequestsCarryIt()
    {
        const User user = server->signIn();
        QCOMPARE(user.email, server->email());
        QCOMPARE(user.businessName, QString("Chai Point"));
        const QByteArray token = server->token();
        QVERIFY(!token.isEmpty());
        QVERIFY(jar()->hasCookieFor(server->origin()));

        // The login is the last request signIn sent; its body is compared byte for byte, so the
        // key order and the escaping both matter.
        const ScriptedRequest &login = server->proxy().requests().last();
        QCOMPARE(login.target, QByteArray("/api/v1/login"));
        QCOMPARE(
            login.body,
            ("{\"email\":\"" + server->email() + "\",\"password\":\"" + server->password() + "\"}").toUtf8());

        // The log is cleared so that lines() below holds only the requests made by me().
        server->proxy().clearRequests();
        const Outcome<User> me = awaitTask(UserService::shared().me());
        QVERIFY(me);
        QCOMPARE(me->email, server->email());
        // me() sends /me and then /get-token, and each of them must carry the token the jar stored
        // at sign-in.
        QCOMPARE(server->proxy().lines(), (QStringList{"GET /api/v1/me", "GET /api/v1/get-token"}));
        for (const ScriptedRequest &r : server->proxy().requests())
            QCOMPARE(cookieHeaderOf(r), "token=" + token);

        // The renewed token replaces the old one and goes with the next request.
        const QByteArray renewed = server->token();
        // The server's token after me() must differ from the one issued at sign-in, which shows
        // that the get-token call renewed it.
        QVERIFY(!renewed.isEmpty());
        QVERIFY(renewed != token);
        awaitTask(ApiV1Service::getRequest("/me"));
        QCOMPARE(cookieHeaderOf(server->proxy().requests().last()), "token=" + renewed);
        // Nothing reached the sink during the whole successful path.
        QVERIFY(shown.isEmpty());
    }

    void sessionSurvivesARestartOfTheStore()
    {
        server->signIn();
        // A second jar on the same directory must find the cookie, so it has reached storage and
        // is not held only in memory.
        PersistentCookieJar reopened(jar()->directory());
        QVERIFY(reopened.hasCookieFor(server->origin()));
    }

    void wrongPasswordIs401WithAMessage()
    {
        // Adding "x" to the real password always makes it wrong.
        const Outcome<std::optional<User>> refused = awaitTask(
            AuthService::shared().signInRequest(server->email(), server->password() + "x"));
        QVERIFY2(!refused, "a wrong password must be refused");
        QCOMPARE(refused.failure().kind, Failure::Kind::refused);
        QCOMPARE(refused.failure().status, 401);
        QVERIFY(refused.failure().backendMessage && !refused.failure().backendMessage->isEmpty());
        // The backend's message is the one and only thing shown to the user.
        QCOMPARE(shown, QStringList{*refused.failure().backendMessage});
        QVERIFY(!jar()->hasCookieFor(server->origin()));
    }

    void requestsWithoutAValidTokenAre401_data()
    {
        QTest::addColumn<QByteArray>("cookie"); // empty: none at all
        QTest::newRow("no cookie") << QByteArray();
        QTest::newRow("made-up token") << QByteArray("0123456789abcdef0123456789abcdef");
    }

    void requestsWithoutAValidTokenAre401()
    {
        QFETCH(QByteArray, cookie);
        // The "no cookie" row sets nothing, so the request goes out with no token at all.
        if (!cookie.isEmpty()) {
            QNetworkCookie c("token", cookie);
            c.setPath("/");
            QVERIFY(jar()->setCookiesFromUrl({c}, server->origin()));
        }
        // getRequest throws ApiError on a 401; QFAIL runs only if it returned normally.
        try {
            awaitTask(ApiV1Service::getRequest("/me"));
            QFAIL("a request without a valid token must be refused");
        } catch (const ApiError &e) {
            QCOMPARE(e.status(), 401);
            QVERIFY(e.message() && !e.message()->isEmpty());
        }
        // me() reports the refusal as a Failure rather than throwing, and mid(1) below skips the
        // direct /me request made above.
        QCOMPARE(awaitTask(UserService::shared().me()).failure().kind, Failure::Kind::refused);
        // me(): /me is refused, so it renews at once; the renewal is refused too and ends it.
        QCOMPARE(server->proxy().lines().mid(1), (QStringList{"GET /api/v1/me", "GET /api/v1/get-token"}));
    }

    void signOutEndsTheSession()
    {
        server->signIn();
        QVERIFY(awaitTask(AuthService::shared().signOut()));
        QVERIFY(!jar()->hasCookieFor(server->origin()));
        QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(ApiV1Service::getRequest("/me")));
        // The refused request after sign-out carried no cookie header at all.
        QVERIFY(cookieHeaderOf(server->proxy().requests().last()).isEmpty());
    }

    void passwordChangeWithAWrongOldPasswordIsRefused()
    {
        server->signIn();
        const QString next = RealServer::randomPassword();
        QCOMPARE(awaitTask(AuthService::shared().PasswordChangeRequest("not-the-password", next, next))
                     .failure()
                     .kind,
                 Failure::Kind::refused);
        // The refused change put exactly one message in front of the user.
        QCOMPARE(shown.size(), 1);
        // The old password still signs in; the new one does not.
        QVERIFY(
            awaitTask(AuthService::shared().signInRequest(server->email(), server->password()))->has_value());
        QCOMPARE(awaitTask(AuthService::shared().signInRequest(server->email(), next)).failure().kind,
                 Failure::Kind::refused);
    }

    void passwordChangeWithTheRightOldPasswordTakesEffect()
    {
        server->signIn();
        const QString next = RealServer::randomPassword();
        // With the current password, the change succeeds and yields true.
        QCOMPARE(*awaitTask(AuthService::shared().PasswordChangeRequest(server->password(), next, next)),
                 true);
        QVERIFY(awaitTask(AuthService::shared().signInRequest(server->email(), next))->has_value());
        // server->password() still returns the password from before the change, so it must now be
        // refused.
        QCOMPARE(awaitTask(AuthService::shared().signInRequest(server->email(), server->password()))
                     .failure()
                     .kind,
                 Failure::Kind::refused);
    }

    // Everything the client and the server print while credentials, a PIN and tokens go back and forth.
    void noSecretIsPrinted()
    {
        OutputCapture capture;
        // If the capture cannot start, the test stops here, before any secret is sent.
        QVERIFY(capture.start());
        QList<QByteArray> secrets;
        QByteArray printed;
        // Each secret is added to the list as soon as it has been used, and any exception stops
        // the capture before it is rethrown.
        try {
            secrets << server->password().toUtf8();
            QCOMPARE(
                awaitTask(AuthService::shared().signInRequest(server->email(), "wrong-" + server->password()))
                    .failure()
                    .kind,
                Failure::Kind::refused);
            secrets << ("wrong-" + server->password()).toUtf8();
            server->signIn();
            // Tokens are recorded after sign-in and again after me(), because me() renews the
            // token.
            secrets << server->token();
            QVERIFY(awaitTask(UserService::shared().me()));
            secrets << server->token();

            const QString next = RealServer::randomPassword();
            secrets << next.toUtf8();
            QCOMPARE(awaitTask(AuthService::shared().PasswordChangeRequest("bad-" + next, next, next))
                         .failure()
                         .kind,
                     Failure::Kind::refused);
            secrets << ("bad-" + next).toUtf8();
            QCOMPARE(*awaitTask(AuthService::shared().PasswordChangeRequest(server->password(), next, next)),
                     true);

            // A PIN goes out in a body; whatever the answer, it must not show up in the output.
            Json pin = Json::object();
            pin["pin"] = 739164;
            // The same value goes into the body as a number and into the list as its decimal text.
            secrets << "739164";
            // Only the printed output matters here, so a RequestError reply is ignored.
            try {
                awaitTask(ApiV1Service::postRequest("/verifypin", pin));
            } catch (const RequestError &) {
            }

            QVERIFY(awaitTask(AuthService::shared().signOut()));
            QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(ApiV1Service::getRequest("/me")));
        } catch (...) {
            printed = capture.stop();
            throw;
        }
        printed = capture.stop();
        // This proves the capture saw the client's output; without that check, the absence checks
        // below would pass trivially.
        QVERIFY2(printed.contains("/login"), "the capture saw the client's diagnostics");
        for (const QByteArray &secret : secrets) {
            // An empty secret is contained in any output, so each one must be non-empty for its
            // check to mean anything.
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!printed.contains(secret), "a secret was printed");
        }
    }
};

VANTREL_QTEST_MAIN(TestApiServer)
#include "tst_api_server.moc"
