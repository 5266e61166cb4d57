// Sign-in on a desktop without a secret service: it works, nothing is saved anywhere, and the console says why.
#include "app/theme.h"
#include "await_task.h"
#include "console_log.h"
#include "pages/sign_in.h"
#include "scripted_responder.h"
#include "services/api_v1.h"
#include "services/cookie_jar.h"
#include "services/saved_accounts.h"
#include "signin_fixture.h"
#include "test_main.h"
#include "widgets/custom_text_field.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QStandardPaths>

class TestSignInWithoutKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerGlobalServices();
        theme::apply(*qApp);
        ConsoleLog::install();
    }

    void signInWorksAndNothingIsSaved()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        awaitTask(ApiV1Service::initCookiesManager());
        responder.on(
            "POST", "/api/v1/login",
            ScriptedReply::json(200, R"({"token":"tok-9","user":{"_id":"u1","email":"owner@shop.in"}})"));

        auto navigator = mountNavigator({QStringLiteral("/sign-in")});
        track(navigator->push(QStringLiteral("/sign-in")));
        auto *page = qobject_cast<SignInPage *>(navigator->top());
        QVERIFY(page);
        const QString password = QStringLiteral("no-keyring-secret-7731");
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("emailField"))->lineEdit(),
                 QStringLiteral("owner@shop.in"));
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("passwordField"))->lineEdit(), password);
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("loginButton")), Qt::LeftButton);

        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/home"));
        QTRY_VERIFY(ConsoleLog::contains(
            QStringLiteral("Saving the account for switching failed: the secret service")));
        for (const QString &line : ConsoleLog::all())
            QVERIFY2(!line.contains(password), qPrintable(line));
        const Outcome<QList<SavedAccount>> accounts = awaitTask(SavedAccounts::shared().accounts());
        QVERIFY(!accounts);
        QVERIFY2(accounts.failure().what.startsWith(QStringLiteral("the secret service failed")),
                 qPrintable(accounts.failure().what));

        // No copy in the clear: neither the preferences nor any file of the application's folders hold it.
        QSettings settings;
        for (const QString &key : settings.allKeys())
            QVERIFY(!settings.value(key).toString().contains(password));
        for (auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::GenericConfigLocation,
                              QStandardPaths::AppDataLocation}) {
            const QString folder = QStandardPaths::writableLocation(location);
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.size() < 1 << 20 && file.open(QIODevice::ReadOnly))
                    QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
            }
        }
    }
};

int main(int argc, char **argv)
{
    // A session bus that is not there: the secret service cannot be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-test-bus");
    QApplication app(argc, argv);
    TestSignInWithoutKeyring test;
    return runTestsThenEndRequests(&test, argc, argv);
}

#include "tst_sign_in_without_keyring.moc"
