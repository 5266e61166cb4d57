// The first screen's holder over services that answer as each case needs: the announced version decides
// between the update, the stored session, and a way to try again when no server answered.
#include "../account/account_fakes.h"
#include "await_task.h"

#include "blocs/auth/splash_cubit.h"
#include "services/app_version.h"
#include "test_main.h"

#include <QtTest>

namespace {

class FakeVersions : public VersionService {
public:
    mutable int asked = 0;
    Outcome<std::optional<QString>> announced{std::optional<QString>(QStringLiteral("1.0.2"))};

    QCoro::Task<Outcome<std::optional<QString>>> latestVersion() const override
    {
        ++asked;
        co_return Outcome<std::optional<QString>>(announced);
    }
};

class FakeSession : public FakeAuth {
public:
    mutable int asked = 0;
    Outcome<bool> stored{true};

    QCoro::Task<Outcome<bool>> hasSession() const override
    {
        ++asked;
        co_return Outcome<bool>(stored);
    }
};

Failure failureOf(Failure::Kind kind)
{
    Failure failure;
    failure.kind = kind;
    failure.what = QStringLiteral("GET /version/latest/vantrel failed");
    return failure;
}

} // namespace

class TstSplashCubit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theVersionDecides_data()
    {
        QTest::addColumn<int>("failure");     // -1: none, else a Failure::Kind
        QTest::addColumn<QString>("version"); // empty: a 2xx without a version
        QTest::addColumn<bool>("sessionStored");
        QTest::addColumn<int>("state"); // the index in SplashState
        QTest::addColumn<bool>("sessionAsked");
        const int ready = int(SplashState(SplashReady{}).index());
        const int stopped = int(SplashState(SplashStopped{}).index());
        QTest::newRow("signed in") << -1 << "1.0.2" << true << ready << true;
        QTest::newRow("signed out") << -1 << "1.0.2" << false << ready << true;
        QTest::newRow("another version")
            << -1 << "1.0.3" << true << int(SplashState(SplashUpdate{}).index()) << false;
        QTest::newRow("another 2xx") << -1 << "" << true << stopped << false;
        QTest::newRow("refused") << int(Failure::Kind::refused) << "" << true << stopped << false;
        QTest::newRow("unreadable") << int(Failure::Kind::unreadable) << "" << true << stopped << false;
        QTest::newRow("no server") << int(Failure::Kind::unreachable) << "" << true
                                   << int(SplashState(SplashUnreachable{}).index()) << false;
    }

    void theVersionDecides()
    {
        QFETCH(int, failure);
        QFETCH(QString, version);
        QFETCH(bool, sessionStored);
        QFETCH(int, state);
        QFETCH(bool, sessionAsked);
        FakeVersions versions;
        if (failure >= 0)
            versions.announced = failureOf(Failure::Kind(failure));
        else
            versions.announced = version.isEmpty() ? std::nullopt : std::optional<QString>(version);
        FakeSession auth;
        auth.stored = sessionStored;
        SplashCubit cubit(versions, auth);
        awaitTask(cubit.checkForUpdates(QStringLiteral("1.0.2")));
        QCOMPARE(int(cubit.state().index()), state);
        QCOMPARE(auth.asked, sessionAsked ? 1 : 0);
        if (const auto *ready = std::get_if<SplashReady>(&cubit.state())) {
            QCOMPARE(ready->signedIn, sessionStored);
            QCOMPARE(ready->latestVersion, version);
        }
        if (const auto *update = std::get_if<SplashUpdate>(&cubit.state()))
            QCOMPARE(update->latestVersion, version);
    }

    // "Retry" after no server answered asks again, and goes on as a first check would.
    void aRetryAfterNoServerGoesOn()
    {
        FakeVersions versions;
        versions.announced = failureOf(Failure::Kind::unreachable);
        FakeSession auth;
        auth.stored = keychainFailure(); // a store that cannot be read holds no session
        SplashCubit cubit(versions, auth);
        awaitTask(cubit.checkForUpdates(QStringLiteral("1.0.2")));
        QVERIFY(std::holds_alternative<SplashUnreachable>(cubit.state()));
        versions.announced = std::optional<QString>(QStringLiteral("1.0.2"));
        awaitTask(cubit.checkForUpdates(QStringLiteral("1.0.2")));
        QCOMPARE(versions.asked, 2);
        QCOMPARE(std::get<SplashReady>(cubit.state()).signedIn, false);
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstSplashCubit)
#include "tst_splash_cubit.moc"
