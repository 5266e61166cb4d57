/*
 * Drives the PIN guard, the PIN dialog and the set-PIN page through a Navigator against a
 * ScriptedResponder, which answers HTTP routes scripted with on() and records every request. init
 * gives each test a fresh responder, points ApiV1Service at it and collects interceptor messages
 * in backendMessages. It also stacks a "/first" page under a page named "guarded". A guard test
 * scripts pinstatus and verifypin, starts the action with guardAction and drives the dialog.
 * openSetPin replaces the navigator with one that hosts the set-PIN page. The checks cover the
 * recorded requests and bodies, snack text and colour, the console log and actionRuns. cleanup
 * destroys the navigator before the responder.
 */
#include "app/theme.h"
#include "await_task.h"
#include "console_log.h"
#include "pages/set_pin.h"
#include "scripted_responder.h"
#include "services/api_v1.h"
#include "services/dio_interceptor.h"
#include "services/set_or_change_pin.h"
#include "signin_fixture.h"
#include "test_application.h"
#include "widgets/pin_code_field.h"
#include "widgets/pin_guard.h"
#include "widgets/pin_validation.h"

#include <QApplication>
#include <QClipboard>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {

// The toolkit's own snack-bar colour, for the PIN page's confirmations.
const QColor defaultSnackColor{0x32, 0x32, 0x32};

} // namespace

// Lets ScriptedReply be a QTest data column, as statusRepliesOfAnotherShapeDropTheAction needs.
Q_DECLARE_METATYPE(ScriptedReply)

class TestPinLock : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedResponder> responder;
    // Built in init. openSetPin replaces it, which destroys the navigator holding the guarded
    // page.
    std::unique_ptr<Navigator> navigator;
    // Filled by the sink installed in init. It shows which backend messages the interceptor passed
    // on, apart from the snack bar.
    QStringList backendMessages;
    // Counts runs of the guarded action. Tests expect 0 when the action is dropped and 1 when it
    // runs, never more.
    int actionRuns = 0;

    // Finds the page that init named "guarded". It is null once that page is popped, which
    // aScreenThatWentAwayGetsNoAction waits for.
    QWidget *screen() const { return navigator->findChild<Page *>(QStringLiteral("guarded")); }
    // Null while no PIN dialog exists, so QTRY_VERIFY on it waits for the dialog to open or close.
    QWidget *pinDialog() const { return navigator->findChild<QWidget *>(QStringLiteral("pinDialog")); }
    // Calls into pinDialog() without a null check, so it may only be used while the dialog is
    // open.
    PinCodeField *dialogField() const
    {
        return pinDialog()->findChild<PinCodeField *>(QStringLiteral("pinField"));
    }
    QAbstractButton *button(const QString &name) const
    {
        return navigator->findChild<QAbstractButton *>(name);
    }

    // Scripts the status reply. A set PIN is an object with status true. No PIN is an object with
    // status false and no success field.
    void pinIsSet(bool set)
    {
        responder->on(
            "GET", "/api/v1/pinstatus",
            ScriptedReply::json(200, set ? R"({"success":true,"status":true})" : R"({"status":false})"));
    }
    // Scripts the verify reply as HTTP 200 in both cases. Only the success field tells a right PIN
    // from a wrong one.
    void verifyAnswers(bool success)
    {
        responder->on("POST", "/api/v1/verifypin",
                      ScriptedReply::json(200, success ? R"({"success":true})" : R"({"success":false})"));
    }

    // A screen whose action is behind the guard.
    void guardAction()
    {
        // Guards the action on the current guarded page. The lambda only counts, so each test
        // reads the effect through actionRuns.
        PinGuard::run(screen(), [this] { ++actionRuns; });
    }

    // The PIN page over a first page.
    void openSetPin(bool isChange)
    {
        // Mounts a navigator that knows the "set-pin" route and pushes "/home" below it. When the
        // page closes itself, the top route is "/home", which the success checks wait for.
        navigator = mountNavigator({QStringLiteral("set-pin")});
        track(navigator->push(QStringLiteral("/home")));
        track(navigator->push(QStringLiteral("set-pin"), isChange));
        // The mode goes in as the push argument. The page is expected to show the old-PIN row and
        // the delete button only when isChange is true.
        QVERIFY(qobject_cast<SetPinPage *>(navigator->top()));
    }
    PinCodeField *pageField(const char *name) const
    {
        // Looks up the PinFormField row by its object name and returns the field inside it.
        // Returns null when the row is absent, which is how the mode check sees that there is no
        // old-PIN row.
        auto *row = navigator->findChild<PinFormField *>(QString::fromLatin1(name));
        return row ? row->field() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Applies the theme and installs the console log once for the whole run. init only clears
        // the log.
        theme::apply(*qApp);
        ConsoleLog::install();
    }

    void init()
    {
        responder = std::make_unique<ScriptedResponder>();
        // Must come before initCookiesManager and before any page sends a request, so that all
        // traffic reaches this test's responder.
        ApiV1Service::setBackendOrigin(responder->origin());
        awaitTask(ApiV1Service::initCookiesManager());
        backendMessages.clear();
        // Replaces any earlier sink with one that fills this test's list. cleanup clears it again
        // so no later message reaches a dead object.
        CustomInterceptor::setMessageSink([this](const QString &m) { backendMessages << m; });
        actionRuns = 0;
        ConsoleLog::clear();
        navigator = mountNavigator({});
        track(navigator->push(QStringLiteral("/first")));
        track(navigator->push(QStringLiteral("guarded")));
        // screen() and pinDialog() depend on this name; nothing else marks which page is guarded.
        navigator->top()->setObjectName(QStringLiteral("guarded"));
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
    }

    void cleanup()
    {
        // The navigator goes first, so its pages and any pending guard are gone before the server
        // they talk to.
        navigator.reset();
        responder.reset();
        CustomInterceptor::setMessageSink({});
    }

    // --- the guard ---------------------------------------------------------------------------

    void withoutAPinTheActionRunsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("status");
        // Two shapes must both count as "no PIN": an object with status false, and a bare JSON
        // false.
        QTest::newRow("object") << QByteArray(R"({"success":true,"status":false})");
        QTest::newRow("bare boolean") << QByteArray("false");
    }

    void withoutAPinTheActionRunsAtOnce()
    {
        QFETCH(QByteArray, status);
        responder->on("GET", "/api/v1/pinstatus", ScriptedReply::json(200, status));
        guardAction();
        QTRY_COMPARE(actionRuns, 1);
        QVERIFY(!pinDialog());
        // Without a PIN, the status request is the only request and no verify is ever sent.
        QCOMPARE(responder->lines(), QStringList{"GET /api/v1/pinstatus"});
    }

    void statusRepliesOfAnotherShapeDropTheAction_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        // Each reply below has no boolean status, or no usable one: status as a string, a missing
        // status, a non-JSON body and a 401. For each of these the guard must log that the action
        // is dropped, run nothing and open no dialog.
        QTest::newRow("status as text") << ScriptedReply::json(200, R"({"status":"false"})");
        QTest::newRow("no status") << ScriptedReply::json(200, R"({"success":true})");
        QTest::newRow("not JSON") << ScriptedReply::text(200, "false");
        QTest::newRow("rejected") << ScriptedReply::json(401, R"({"message":"Please sign in"})");
    }

    void statusRepliesOfAnotherShapeDropTheAction()
    {
        QFETCH(ScriptedReply, reply);
        responder->on("GET", "/api/v1/pinstatus", reply);
        guardAction();
        QTRY_VERIFY(ConsoleLog::contains(QStringLiteral("the action is dropped")));
        QCOMPARE(actionRuns, 0);
        QVERIFY(!pinDialog());
    }

    void aVerifiedPinRunsTheAction_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");
        // The PIN travels as a JSON number. "012345" goes as 12345 and "000000" goes as 0, while
        // the field itself keeps all six characters.
        QTest::newRow("six digits") << "482913" << QByteArray(R"({"pin":482913})");
        QTest::newRow("a leading zero does not travel") << "012345" << QByteArray(R"({"pin":12345})");
        QTest::newRow("all zeros") << "000000" << QByteArray(R"({"pin":0})");
    }

    void aVerifiedPinRunsTheAction()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, body);
        pinIsSet(true);
        verifyAnswers(true);
        guardAction();
        QTRY_VERIFY(pinDialog());
        QCOMPARE(actionRuns, 0);
        typeInto(dialogField(), typed);
        QTest::mouseClick(button(QStringLiteral("verifyButton")), Qt::LeftButton);
        QTRY_COMPARE(actionRuns, 1);
        QVERIFY(!pinDialog());
        QCOMPARE(responder->lines(), (QStringList{"GET /api/v1/pinstatus", "POST /api/v1/verifypin"}));
        // The second recorded request is the verify call. Its body shows how the typed text was
        // turned into a number.
        QCOMPARE(responder->requests()[1].body, body);
        // A correct PIN leaves no snack message behind.
        QCOMPARE(snackText(navigator.get()), QString());
        // No PIN in the console.
        for (const QString &line : ConsoleLog::all())
            QVERIFY2(!line.contains(typed), qPrintable(line));
    }

    // A wrong PIN closes the dialog with a red "Incorrect pin" snack and leaves the guarded page
    // on top. The action then needs a fresh start.
    void aWrongPinDropsTheAction()
    {
        pinIsSet(true);
        verifyAnswers(false);
        guardAction();
        QTRY_VERIFY(pinDialog());
        typeInto(dialogField(), QStringLiteral("111111"));
        QTest::mouseClick(button(QStringLiteral("verifyButton")), Qt::LeftButton);
        QTRY_VERIFY(!pinDialog());
        QCOMPARE(snackText(navigator.get()), QStringLiteral("Incorrect pin"));
        QCOMPARE(snackColor(navigator.get()), GlobalServices::errorColor);
        QCOMPARE(actionRuns, 0);
        QCOMPARE(navigator->top(), screen());

        // Starting the action again asks again.
        verifyAnswers(true);
        guardAction();
        QTRY_VERIFY(pinDialog());
        // The new dialog starts with an empty field, not the "111111" typed before.
        QCOMPARE(dialogField()->text(), QString());
        typeInto(dialogField(), QStringLiteral("222222"));
        QTest::mouseClick(button(QStringLiteral("verifyButton")), Qt::LeftButton);
        QTRY_COMPARE(actionRuns, 1);
    }

    void closingTheDialogDropsTheAction()
    {
        pinIsSet(true);
        verifyAnswers(true);
        guardAction();
        QTRY_VERIFY(pinDialog());
        typeInto(dialogField(), QStringLiteral("123456"));
        auto *close = pinDialog()->findChild<QWidget *>(QStringLiteral("pinCloseButton"));
        QVERIFY(close);
        // The close icon has the accessible name "Close", so it can be found without its picture.
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!pinDialog());
        // Only the status request was sent: the typed "123456" never travelled.
        QCOMPARE(responder->lines(), QStringList{"GET /api/v1/pinstatus"});
        QCOMPARE(actionRuns, 0);
        QCOMPARE(snackText(navigator.get()), QString());
    }

    // A click outside does not close the dialog; Escape does what its close icon does.
    void clicksOutsideDoNotCloseTheDialogButEscapeDoes()
    {
        pinIsSet(true);
        guardAction();
        QTRY_VERIFY(pinDialog());
        QWidget *dialog = pinDialog();
        // Clicks at (5, 5) on the dialog's grandparent, a point outside the dialog itself. The
        // dialog must stay on top.
        QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(pinDialog(), dialog);
        QCOMPARE(navigator->top(), dialog);
        // Escape goes to the field. It closes the dialog without sending a verify, just as the
        // close icon does.
        QTest::keyClick(dialogField(), Qt::Key_Escape);
        QTRY_VERIFY(!pinDialog());
        QCOMPARE(navigator->top(), screen());
        QCOMPARE(responder->lines(), QStringList{"GET /api/v1/pinstatus"});
        QCOMPARE(actionRuns, 0);
        QCOMPARE(snackText(navigator.get()), QString());
    }

    // The dialog opens with the keyboard in its field: six digits typed at once and Enter verify them.
    void typedDigitsAndEnterVerifyWithoutAClick()
    {
        pinIsSet(true);
        verifyAnswers(true);
        guardAction();
        QTRY_VERIFY(pinDialog());
        // The field must hold focus on its own, so no click is needed before typing.
        QTRY_COMPARE(QApplication::focusWidget(), dialogField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("482913"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(actionRuns, 1);
        QCOMPARE(responder->requests().last().body, QByteArray(R"({"pin":482913})"));
    }

    // While the backend checks a PIN, more clicks and Enter send nothing: a double click spends one try.
    void oneCheckAtATime()
    {
        pinIsSet(true);
        ScriptedReply wrong = ScriptedReply::json(200, R"({"success":false})");
        // The 300 ms delay keeps the first check pending while the further clicks and Return
        // arrive.
        wrong.delayMs = 300;
        responder->on("POST", "/api/v1/verifypin", wrong);
        guardAction();
        QTRY_VERIFY(pinDialog());
        typeInto(dialogField(), QStringLiteral("111111"));
        QAbstractButton *verify = button(QStringLiteral("verifyButton"));
        // A double click, one more click and Return make up to four tries. Only one POST may be
        // recorded for all of them.
        QTest::mouseDClick(verify, Qt::LeftButton);
        QTest::mouseClick(verify, Qt::LeftButton);
        QTest::keyClick(dialogField(), Qt::Key_Return);
        QTRY_VERIFY(!pinDialog());
        QCOMPARE(snackText(navigator.get()), QStringLiteral("Incorrect pin"));
        QCOMPARE(responder->lines().count(QStringLiteral("POST /api/v1/verifypin")), 1);
        QCOMPARE(actionRuns, 0);
    }

    void onlyDigitsGoIn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Typing drops every character that is not a digit and stops at six digits. "+1.5" keeps
        // "15" and "12345678" keeps "123456".
        QTest::newRow("a minus sign") << "-12345"
                                      << "12345";
        QTest::newRow("letters and blanks") << "1a2 b3"
                                            << "123";
        QTest::newRow("a plus and a point") << "+1.5"
                                            << "15";
        QTest::newRow("at most six") << "12345678"
                                     << "123456";
    }

    void onlyDigitsGoIn()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        PinCodeField field;
        field.show();
        typeInto(&field, typed);
        QCOMPARE(field.text(), kept);
    }

    void pastedTextThatIsNoPinIsRefused_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Pasting works differently from typing. Text that is not only digits is refused whole
        // instead of filtered, so " 123456" leaves the field empty.
        QTest::newRow("negative") << "-12345"
                                  << "";
        QTest::newRow("with blanks") << " 123456"
                                     << "";
        QTest::newRow("digits") << "654321"
                                << "654321";
    }

    void pastedTextThatIsNoPinIsRefused()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        PinCodeField field;
        field.show();
        field.setFocus();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(&field, QKeySequence::Paste);
        QCOMPARE(field.text(), kept);
    }

    void verifyDoesNothingWithoutAPin()
    {
        pinIsSet(true);
        guardAction();
        QTRY_VERIFY(pinDialog());
        QTest::mouseClick(button(QStringLiteral("verifyButton")), Qt::LeftButton);
        // One pass of the event loop gives a wrongly sent request the chance to be recorded. Only
        // the status request may be there.
        QCoreApplication::processEvents();
        QCOMPARE(responder->requests().size(), 1);
        QVERIFY(pinDialog());
    }

    void aFailedCheckLeavesTheDialogOpen()
    {
        pinIsSet(true);
        // A 429 with a message is a failed check, not a wrong PIN. Its message reaches
        // backendMessages, and the dialog must stay open for another try or a close.
        responder->on("POST", "/api/v1/verifypin",
                      ScriptedReply::json(
                          429, R"({"message":"Too many wrong PIN attempts. Please try again later."})"));
        guardAction();
        QTRY_VERIFY(pinDialog());
        typeInto(dialogField(), QStringLiteral("123456"));
        QTest::mouseClick(button(QStringLiteral("verifyButton")), Qt::LeftButton);
        QTRY_COMPARE(backendMessages, QStringList{"Too many wrong PIN attempts. Please try again later."});
        QVERIFY(pinDialog());
        QCOMPARE(actionRuns, 0);
        // The user gives up: still nothing runs.
        QTest::mouseClick(pinDialog()->findChild<QWidget *>(QStringLiteral("pinCloseButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!pinDialog());
        QCOMPARE(actionRuns, 0);
    }

    void aScreenThatWentAwayGetsNoAction()
    {
        // The status reply is held back by 150 ms, and the guarded page is popped before it
        // arrives. The action of the popped page must then never run.
        responder->on("GET", "/api/v1/pinstatus", ScriptedReply::json(200, R"({"status":false})").after(150));
        guardAction();
        navigator->pop();
        QTRY_VERIFY(!screen());
        // A second guarded action, started later on the page below, is answered after the first.
        int laterRuns = 0;
        // A second guard on the page left on top waits for its own status reply, which comes after
        // the held first one. That is two requests, with only the second action run.
        PinGuard::run(navigator->top(), [&laterRuns] { ++laterRuns; });
        QTRY_COMPARE(laterRuns, 1);
        QCOMPARE(responder->requests().size(), 2);
        QCOMPARE(actionRuns, 0);
    }

    // --- the PIN page ------------------------------------------------------------------------

    void setPinPageMessages_data()
    {
        QTest::addColumn<bool>("isChange");
        QTest::addColumn<QString>("oldPin");
        QTest::addColumn<QString>("newPin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        // Rows with an empty request are stopped by the page's own checks, so nothing may reach
        // the responder.
        QTest::addColumn<QByteArray>("request"); // "" when nothing may be sent

        // Both PINs need exactly six digits. Five digits in either field give "Invalid pin" before
        // the match is checked.
        QTest::newRow("five digits") << false << ""
                                     << "12345"
                                     << "12345"
                                     << "Invalid pin" << QByteArray();
        QTest::newRow("confirmation short") << false << ""
                                            << "123456"
                                            << "12345"
                                            << "Invalid pin" << QByteArray();
        QTest::newRow("one digit differs") << false << ""
                                           << "123456"
                                           << "123457"
                                           << "Pin does not match" << QByteArray();
        // A first PIN goes to getpin. "012345" travels as the number 12345.
        QTest::newRow("set") << false << ""
                             << "012345"
                             << "012345"
                             << "Pin lock has activated."
                             << QByteArray(R"(POST /api/v1/getpin {"pin":12345})");
        QTest::newRow("change without the old pin") << true << ""
                                                    << "222222"
                                                    << "222222"
                                                    << "Invalid pin" << QByteArray();
        QTest::newRow("change, differing") << true << "111111"
                                           << "222222"
                                           << "222223"
                                           << "Pin does not match" << QByteArray();
        // A change goes to editpin with both PINs as numbers. "022222" travels as 22222.
        QTest::newRow("change") << true << "111111"
                                << "022222"
                                << "022222"
                                << "Pin lock has changed."
                                << QByteArray(R"(POST /api/v1/editpin {"newPin":22222,"oldPin":111111})");
        // The old PIN is not held to six digits: "11" is sent as 11.
        QTest::newRow("change, short old pin still travels")
            << true << "11"
            << "222222"
            << "222222"
            << "Pin lock has changed." << QByteArray(R"(POST /api/v1/editpin {"newPin":222222,"oldPin":11})");
    }

    void setPinPageMessages()
    {
        QFETCH(bool, isChange);
        QFETCH(QString, oldPin);
        QFETCH(QString, newPin);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QByteArray, request);
        // Both routes answer success, so only the page's own checks decide the message of each
        // row.
        responder->on("POST", "/api/v1/getpin", ScriptedReply::json(200, R"({"success":true})"));
        responder->on("POST", "/api/v1/editpin", ScriptedReply::json(200, R"({"success":true})"));
        openSetPin(isChange);
        QCOMPARE(button(QStringLiteral("setPinButton"))->text(),
                 isChange ? QStringLiteral("CHANGE PIN") : QStringLiteral("SET PIN"));
        // The old-PIN row and the delete button must exist exactly when the page is in change
        // mode.
        QCOMPARE(pageField("oldPinField") != nullptr, isChange);
        QCOMPARE(button(QStringLiteral("deletePinButton")) != nullptr, isChange);
        if (isChange)
            typeInto(pageField("oldPinField"), oldPin);
        typeInto(pageField("newPinField"), newPin);
        typeInto(pageField("confirmPinField"), confirmation);
        QTest::mouseClick(button(QStringLiteral("setPinButton")), Qt::LeftButton);

        QTRY_COMPARE(snackText(navigator.get()), message);
        // Rows that send nothing must end with an error-coloured snack, no request at all, and the
        // PIN page still on top.
        if (request.isEmpty()) {
            QCOMPARE(snackColor(navigator.get()), GlobalServices::errorColor);
            QVERIFY(responder->requests().isEmpty());
            QVERIFY(qobject_cast<SetPinPage *>(navigator->top()));
        } else {
            // A success uses the default snack colour, not the error colour.
            QCOMPARE(snackColor(navigator.get()), defaultSnackColor);
            QCOMPARE(responder->requests().size(), 1);
            const ScriptedRequest &sent = responder->requests()[0];
            // Builds one "METHOD target body" line to compare with the request column.
            QCOMPARE(sent.method + ' ' + sent.target + ' ' + sent.body, request);
            // The screen closes itself.
            QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/home"));
        }
    }

    // A 409 on a first PIN shows its message through the interceptor only, with no snack. The page
    // stays open with the typed PINs kept, so the user can retry.
    void aRejectedSetLeavesTheScreenWithItsPins()
    {
        responder->on("POST", "/api/v1/getpin",
                      ScriptedReply::json(409, R"({"message":"A PIN is already set."})"));
        openSetPin(false);
        typeInto(pageField("newPinField"), QStringLiteral("123456"));
        typeInto(pageField("confirmPinField"), QStringLiteral("123456"));
        QTest::mouseClick(button(QStringLiteral("setPinButton")), Qt::LeftButton);
        QTRY_COMPARE(backendMessages, QStringList{"A PIN is already set."});
        QCOMPARE(snackText(navigator.get()), QString());
        QVERIFY(qobject_cast<SetPinPage *>(navigator->top()));
        QCOMPARE(pageField("newPinField")->text(), QStringLiteral("123456"));
    }

    void shortFieldsSayInvalidPinOnceTyped()
    {
        openSetPin(false);
        auto *row = navigator->findChild<PinFormField *>(QStringLiteral("newPinField"));
        // The error stays hidden until something is typed. Three digits show "Invalid pin", six
        // clear it, and a backspace down to five shows it again.
        QCOMPARE(row->errorText(), QString()); // nothing before typing
        typeInto(row->field(), QStringLiteral("123"));
        QCOMPARE(row->errorText(), QStringLiteral("Invalid pin"));
        typeInto(row->field(), QStringLiteral("456"));
        QCOMPARE(row->errorText(), QString());
        QTest::keyClick(row->field(), Qt::Key_Backspace);
        QCOMPARE(row->errorText(), QStringLiteral("Invalid pin"));
    }

    void deletingThePin_data()
    {
        QTest::addColumn<QByteArray>("verifyReply");
        // Any other value is the HTTP status of the delete reply.
        QTest::addColumn<int>("deleteStatus"); // 0: no deletion may be sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dialogStays");
        QTest::addColumn<bool>("screenStays");
        // Each row gives the verify reply, the delete status, the expected snack, and whether the
        // delete dialog and the PIN page stay.
        QTest::newRow("deleted") << QByteArray(R"({"success":true})") << 200 << "Pin lock has deleted."
                                 << false << false;
        // A wrong PIN closes the dialog but keeps the PIN page. A refused deletion keeps both.
        QTest::newRow("wrong pin") << QByteArray(R"({"success":false})") << 0 << "Incorrect pin" << false
                                   << true;
        QTest::newRow("deletion refused")
            << QByteArray(R"({"success":true})") << 403 << "pin is not deleted" << true << true;
    }

    void deletingThePin()
    {
        QFETCH(QByteArray, verifyReply);
        QFETCH(int, deleteStatus);
        QFETCH(QString, message);
        QFETCH(bool, dialogStays);
        QFETCH(bool, screenStays);
        responder->on("POST", "/api/v1/verifypin", ScriptedReply::json(200, verifyReply));
        // A refused delete carries the body message "Incorrect PIN", which must reach
        // backendMessages. The page's own snack for it reads "pin is not deleted".
        responder->on("POST", "/api/v1/deletepin",
                      deleteStatus == 200
                          ? ScriptedReply::json(200, R"({"success":true})")
                          : ScriptedReply::json(deleteStatus, R"({"message":"Incorrect PIN"})"));
        openSetPin(true);
        QTest::mouseClick(button(QStringLiteral("deletePinButton")), Qt::LeftButton);
        auto *dialog = navigator->findChild<QWidget *>(QStringLiteral("deletePinDialog"));
        QVERIFY(dialog);
        QCOMPARE(navigator->top(), dialog);
        // Not dismissible either.
        QTest::keyClick(dialog->findChild<PinCodeField *>(), Qt::Key_Escape);
        QCOMPARE(navigator->top(), dialog);

        auto *field = dialog->findChild<PinCodeField *>(QStringLiteral("deletePinField"));
        typeInto(field, QStringLiteral("012345"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(snackText(navigator.get()), message);
        // The verify body is the same whatever happens next. "012345" travels as 12345.
        QCOMPARE(responder->requests()[0].body, QByteArray(R"({"pin":12345})"));
        if (deleteStatus) {
            // A verified PIN is then sent, with the same number, to deletepin.
            QTRY_COMPARE(responder->requests().size(), 2);
            QCOMPARE(responder->lines()[1], QStringLiteral("POST /api/v1/deletepin"));
            QCOMPARE(responder->requests()[1].body, QByteArray(R"({"pin":12345})"));
        } else {
            QCOMPARE(responder->requests().size(), 1);
        }
        QCOMPARE(snackColor(navigator.get()),
                 deleteStatus == 200 ? defaultSnackColor : GlobalServices::errorColor);
        if (deleteStatus == 403)
            QCOMPARE(backendMessages, QStringList{"Incorrect PIN"});

        // The dialog stays only in the "deletion refused" row.
        QTRY_COMPARE(navigator->findChild<QWidget *>(QStringLiteral("deletePinDialog")) != nullptr,
                     dialogStays);
        if (screenStays)
            QVERIFY(qobject_cast<SetPinPage *>(navigator->top()) || dialogStays);
        else
            QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/home"));
        // Only the wrong-PIN row closes the dialog but keeps the page. Reopening the dialog there
        // must show an empty field.
        if (!dialogStays && screenStays) {
            // The field was cleared: the next dialog starts empty.
            letClosedRoutesAnswer();
            QTest::mouseClick(button(QStringLiteral("deletePinButton")), Qt::LeftButton);
            QCOMPARE(navigator->findChild<PinCodeField *>(QStringLiteral("deletePinField"))->text(),
                     QString());
        }
    }

    void aFailedCheckLeavesTheDeleteDialogOpen()
    {
        // A dropped verify reply fails the check itself, not the PIN. This must be logged, keep
        // the dialog on top and send no delete.
        responder->on("POST", "/api/v1/verifypin", ScriptedReply::dropped());
        openSetPin(true);
        QTest::mouseClick(button(QStringLiteral("deletePinButton")), Qt::LeftButton);
        auto *dialog = navigator->findChild<QWidget *>(QStringLiteral("deletePinDialog"));
        typeInto(dialog->findChild<PinCodeField *>(), QStringLiteral("123456"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(ConsoleLog::contains(QStringLiteral("The PIN could not be checked")));
        QCOMPARE(navigator->top(), dialog);
        QVERIFY(!responder->lines().contains(QStringLiteral("POST /api/v1/deletepin")));
    }
};

VANTREL_TEST_MAIN(TestPinLock)
#include "tst_pin_lock.moc"
