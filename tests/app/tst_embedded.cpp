#include "app/backend.h"
#include "await_task.h"
#include "services/api_v1.h"
#include "services/auth.h"
#include "test_main.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

class TestEmbedded : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QString database() const { return folder.filePath(QStringLiteral("vantrel.sqlite")); }

    static bool signsIn(const QUrl &origin, const QString &email, const QString &password)
    {
        ApiV1Service::setBackendOrigin(origin);
        const Outcome<std::optional<User>> user = awaitTask(
            AuthService::shared().signInRequest(email, password));
        // Only a refusal means "no"; any other failure ends the test.
        if (!user && user.failure().kind != Failure::Kind::refused)
            throw std::runtime_error(user.failure().what.toStdString());
        return user && user->has_value();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void demoShopIsCreatedOnceAndItsPasswordWorks()
    {
        std::ostringstream first;
        auto backend = startEmbeddedBackend(database(), true, first);
        const QUrl origin = backend->origin();
        QCOMPARE(origin.scheme(), QStringLiteral("http"));
        QCOMPARE(origin.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(origin.port() > 0);

        const QString printed = QString::fromStdString(first.str());
        const QRegularExpression line(QStringLiteral("^Demo shop: e-mail (\\S+), password (\\S+)\\n$"));
        const QRegularExpressionMatch match = line.match(printed);
        QVERIFY2(match.hasMatch(), qPrintable(printed));
        const QString email = match.captured(1), password = match.captured(2);
        QVERIFY(password.size() >= 8);
        QVERIFY(signsIn(origin, email, password));
        QVERIFY(!signsIn(origin, email, password + QStringLiteral("x")));

        // The same database again: no second demo shop, nothing printed, the account is still there.
        backend.reset();
        std::ostringstream second;
        backend = startEmbeddedBackend(database(), true, second);
        QCOMPARE(QString::fromStdString(second.str()), QString());
        QVERIFY(signsIn(backend->origin(), email, password));
    }

    void noDemoShopWithoutTheOption()
    {
        QTemporaryDir other;
        std::ostringstream out;
        auto backend = startEmbeddedBackend(other.filePath(QStringLiteral("plain.sqlite")), false, out);
        QCOMPARE(QString::fromStdString(out.str()), QString());
        QVERIFY(
            !signsIn(backend->origin(), QStringLiteral("demo@vantrel.example"), QStringLiteral("anything")));
    }

    void databaseLivesInTheDataFolder()
    {
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(dataFolder).removeRecursively();
        QString error;
        const QString path = embeddedDatabasePath(&error);
        QCOMPARE(error, QString());
        QCOMPARE(path, QDir(dataFolder).filePath(QStringLiteral("vantrel.sqlite")));
        QVERIFY(QDir(dataFolder).exists());
    }

    void unusableDatabaseIsReported()
    {
        std::ostringstream out;
        const QString nowhere = folder.filePath(QStringLiteral("missing/folder/vantrel.sqlite"));
        QVERIFY_THROWS_EXCEPTION(std::exception, startEmbeddedBackend(nowhere, false, out));
        QVERIFY_THROWS_EXCEPTION(std::exception, startEmbeddedBackend(nowhere, true, out));
        QCOMPARE(QString::fromStdString(out.str()), QString());
    }
};

VANTREL_QTEST_MAIN(TestEmbedded)
#include "tst_embedded.moc"
