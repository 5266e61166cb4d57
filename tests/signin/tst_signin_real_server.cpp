// Sign-in and the PIN lock against the real server on loopback, behind a recording proxy that shows the bytes.
#include "app/theme.h"
#include "await_task.h"
#include "blocs/auth/auth_cubit.h"
#include "console_log.h"
#include "keyring_ready.h"
#include "pages/set_pin.h"
#include "pages/sign_in.h"
#include "services/api_v1.h"
#include "services/auth.h"
#include "services/cookie_jar.h"
#include "services/saved_accounts.h"
#include "services/set_or_change_pin.h"
#include "signin_fixture.h"
#include "test_application.h"
#include "widgets/custom_text_field.h"
#include "widgets/pin_code_field.h"
#include "widgets/pin_guard.h"

#include <QStandardPaths>

// Sign-in and the secret service can take seconds on a loaded machine.
static constexpr int slowWait = 20000;

namespace {

const QString ownerEmail = QStringLiteral("owner@sharma-stores.in");
const QString ownerPassword = QStringLiteral("correct horse battery");

RealServer::Account sharmaStores()
{
    RealServer::Account account;
    account.email = ownerEmail;
    account.password = ownerPassword;
    account.businessName = QStringLiteral("Sharma Stores");
    account.address = QStringLiteral("14 MG Road, Indore");
    account.phone = 9876543210LL;
    account.gstin.clear();
    account.dlNumber.clear();
    account.taxFile.clear();
    return account;
}

} // namespace

class TestSignInRealServer : public QObject {
    Q_OBJECT

    ScreenFixture f;
    int actionRuns = 0;

    QAbstractButton *button(const QString &name) const
    {
        return f.navigator->findChild<QAbstractButton *>(name);
    }
    QWidget *pinDialog() const { return f.navigator->findChild<QWidget *>(QStringLiteral("pinDialog")); }

    void signInDirectly()
    {
        QVERIFY(awaitTask(AuthService::shared().signInRequest(ownerEmail, ownerPassword))->has_value());
    }

    // Opens the guard's dialog, types a PIN and verifies it.
    void guardWith(const QString &pin)
    {
        PinGuard::run(f.navigator->top(), [this] { ++actionRuns; });
        QTRY_VERIFY(pinDialog());
        typeInto(pinDialog()->findChild<PinCodeField *>(), pin);
        QTest::mouseClick(button(QStringLiteral("verifyButton")), Qt::LeftButton);
    }

    void typePins(const QStringList &pins)
    {
        const char *fields[] = {"oldPinField", "newPinField", "confirmPinField"};
        int i = pins.size() == 3 ? 0 : 1;
        for (const QString &pin : pins)
            typeInto(f.navigator->findChild<PinFormField *>(QString::fromLatin1(fields[i++]))->field(), pin);
    }

private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        ConsoleLog::install();
        QTRY_VERIFY_WITH_TIMEOUT(secretServiceAnswers(), 15000);
    }

    void init()
    {
        // A fresh shop per test, signed out: its PIN and its count of wrong PINs start empty.
        f.start(sharmaStores(), ScreenFixture::Messages::kept, ScreenFixture::Session::signedOut);
        actionRuns = 0;
        ConsoleLog::clear();
    }

    void cleanup() { f.stop(); }

    void signInOpensHomeAndSavesTheAccount()
    {
        f.navigator = mountNavigator({QStringLiteral("/sign-in")});
        track(f.navigator->push(QStringLiteral("/splash-was-here")));
        track(f.navigator->push(QStringLiteral("/sign-in")));
        auto *page = qobject_cast<SignInPage *>(f.navigator->top());
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("emailField"))->lineEdit(), ownerEmail);
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("passwordField"))->lineEdit(),
                 ownerPassword);
        QTest::mouseClick(button(QStringLiteral("loginButton")), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->topRouteName(), QStringLiteral("/home"), slowWait);
        QCOMPARE(f.navigator->depth(), 1);
        // The home screen may already be asking for its data; the sign-in itself is one login.
        QCOMPARE(f.server->proxy().lines().filter(QStringLiteral("POST")), QStringList{"POST /api/v1/login"});
        QCOMPARE(f.server->proxy().lines().first(), QStringLiteral("POST /api/v1/login"));
        QCOMPARE(f.server->proxy().requests()[0].body,
                 QByteArray(R"({"email":"owner@sharma-stores.in","password":"correct horse battery"})"));
        QTRY_COMPARE_WITH_TIMEOUT(*awaitTask(SavedAccounts::shared().password(ownerEmail)),
                                  std::optional<QString>(ownerPassword), slowWait);
        // The stored session is the server's: the user can be fetched with it.
        const ApiReply me = awaitTask(ApiV1Service::getRequest(QStringLiteral("/me")));
        QCOMPARE(me.status, 200);
        QCOMPARE(QString::fromStdString(me.body["user"]["email"].get<std::string>()), ownerEmail);
        for (const QString &line : ConsoleLog::all())
            QVERIFY2(!line.contains(ownerPassword), qPrintable(line));
    }

    // Enter in the password field signs in; Enter in a PIN field submits the PIN, on the set-PIN screen and in
    // the guard's dialog.
    void enterSubmitsTheSignInAndThePins()
    {
        f.navigator = mountNavigator({QStringLiteral("/sign-in"), QStringLiteral("set-pin")});
        track(f.navigator->push(QStringLiteral("/sign-in")));
        auto *page = qobject_cast<SignInPage *>(f.navigator->top());
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("emailField"))->lineEdit(), ownerEmail);
        QLineEdit *password = page->findChild<CustomTextField *>(QStringLiteral("passwordField"))->lineEdit();
        typeInto(password, ownerPassword);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->topRouteName(), QStringLiteral("/home"), slowWait);
        QCOMPARE(f.server->proxy().lines().filter(QStringLiteral("POST")), QStringList{"POST /api/v1/login"});

        track(f.navigator->push(QStringLiteral("set-pin"), false));
        typePins({QStringLiteral("482913"), QStringLiteral("482913")});
        QTest::keyClick(f.navigator->findChild<PinFormField *>(QStringLiteral("confirmPinField"))->field(),
                        Qt::Key_Return);
        QTRY_COMPARE(snackText(f.navigator.get()), QStringLiteral("Pin lock has activated."));
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("/home"));

        PinGuard::run(f.navigator->top(), [this] { ++actionRuns; });
        QTRY_VERIFY(pinDialog());
        auto *field = pinDialog()->findChild<PinCodeField *>();
        typeInto(field, QStringLiteral("482913"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(actionRuns, 1);
        QVERIFY(!pinDialog());
        QCOMPARE(f.server->proxy().requests().last().body, QByteArray(R"({"pin":482913})"));
    }

    void aWrongPasswordShowsTheServersMessage()
    {
        f.navigator = mountNavigator({QStringLiteral("/sign-in")});
        track(f.navigator->push(QStringLiteral("/sign-in")));
        auto *page = qobject_cast<SignInPage *>(f.navigator->top());
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("emailField"))->lineEdit(), ownerEmail);
        typeInto(page->findChild<CustomTextField *>(QStringLiteral("passwordField"))->lineEdit(),
                 QStringLiteral("wrong horse"));
        QTest::mouseClick(button(QStringLiteral("loginButton")), Qt::LeftButton);

        QTRY_VERIFY(std::holds_alternative<AuthError>(page->cubit()->state()));
        QCOMPARE(f.backendMessages, QStringList{"Invalid email or password"});
        QCOMPARE(page->findChild<CustomTextField *>(QStringLiteral("emailField"))->text(), QString());
        QCOMPARE(page->findChild<CustomTextField *>(QStringLiteral("passwordField"))->text(), QString());
        QCOMPARE(f.navigator->topRouteName(), QStringLiteral("/sign-in"));
        QVERIFY(!ApiV1Service::cookieJar()->hasCookieFor(f.server->origin()));
    }

    void aPinSetWithALeadingZeroGuardsActions()
    {
        signInDirectly();
        f.navigator = mountNavigator({QStringLiteral("set-pin")});
        track(f.navigator->push(QStringLiteral("/guarded")));

        // No PIN yet: the action runs without a dialog.
        PinGuard::run(f.navigator->top(), [this] { ++actionRuns; });
        QTRY_COMPARE(actionRuns, 1);
        QVERIFY(!pinDialog());

        track(f.navigator->push(QStringLiteral("set-pin"), false));
        typePins({QStringLiteral("012345"), QStringLiteral("012345")});
        QTest::mouseClick(button(QStringLiteral("setPinButton")), Qt::LeftButton);
        QTRY_COMPARE(snackText(f.navigator.get()), QStringLiteral("Pin lock has activated."));
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("/guarded"));
        QVERIFY(*awaitTask(PinService::shared().pinStatus()));

        guardWith(QStringLiteral("012345"));
        QTRY_COMPARE(actionRuns, 2);
        QVERIFY(!pinDialog());
        QCOMPARE(f.server->proxy().requests().last().body, QByteArray(R"({"pin":12345})"));
    }

    void theServerLocksOutAfterFiveWrongPins()
    {
        signInDirectly();
        QVERIFY(awaitTask(PinService::shared().setPin(482913)));
        f.navigator = mountNavigator({});
        track(f.navigator->push(QStringLiteral("/guarded")));

        for (int attempt = 1; attempt <= 5; ++attempt) {
            guardWith(QStringLiteral("111111"));
            QTRY_VERIFY2(!pinDialog(), qPrintable(QStringLiteral("attempt %1").arg(attempt)));
            QCOMPARE(snackText(f.navigator.get()), QStringLiteral("Incorrect pin"));
            letClosedRoutesAnswer();
        }
        QCOMPARE(actionRuns, 0);
        QVERIFY(f.backendMessages.isEmpty());

        // Locked: the status still answers, so the dialog opens; even the right PIN is refused for now, with the
        // server's message, and the action does not run.
        guardWith(QStringLiteral("482913"));
        QTRY_COMPARE(f.backendMessages.size(), 1);
        QVERIFY(f.backendMessages[0].contains(QStringLiteral("Too many wrong PIN attempts")));
        QCOMPARE(actionRuns, 0);
    }

    void changeThenDeleteThePin()
    {
        signInDirectly();
        QVERIFY(awaitTask(PinService::shared().setPin(12345)));
        f.navigator = mountNavigator({QStringLiteral("set-pin")});
        track(f.navigator->push(QStringLiteral("/home")));
        track(f.navigator->push(QStringLiteral("set-pin"), true));
        typePins({QStringLiteral("012345"), QStringLiteral("654321"), QStringLiteral("654321")});
        QTest::mouseClick(button(QStringLiteral("setPinButton")), Qt::LeftButton);
        QTRY_COMPARE(snackText(f.navigator.get()), QStringLiteral("Pin lock has changed."));
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->topRouteName(), QStringLiteral("/home"), slowWait);
        QVERIFY(*awaitTask(PinService::shared().verifyPin(654321)));

        track(f.navigator->push(QStringLiteral("set-pin"), true));
        QTest::mouseClick(button(QStringLiteral("deletePinButton")), Qt::LeftButton);
        auto *dialog = f.navigator->findChild<QWidget *>(QStringLiteral("deletePinDialog"));
        QVERIFY(dialog);
        typeInto(dialog->findChild<PinCodeField *>(), QStringLiteral("654321"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(snackText(f.navigator.get()), QStringLiteral("Pin lock has deleted."));
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->topRouteName(), QStringLiteral("/home"), slowWait);
        QCOMPARE(f.navigator->depth(), 1);
        QVERIFY(!*awaitTask(PinService::shared().pinStatus()));
    }
};

VANTREL_TEST_MAIN(TestSignInRealServer)
#include "tst_signin_real_server.moc"
