// The home screen: the signed-in user, the three preference defaults, the cards and buttons, the drawer with
// its PIN-guarded preferences, logout, and what it offers when the user cannot be loaded.
#include "app/navigator.h"
#include "app/routes.h"
#include "models/route_args.h"
#include "pages/home.h"
#include "pages/preferences_page.h"
#include "provider/billing.h"
#include "screen_fixture.h"
#include "services/api_v1.h"
#include "services/global.h"
#include "services/locator.h"
#include "services/user.h"
#include "test_application.h"
#include "widgets/home_card.h"
#include "widgets/pin_code_field.h"
#include "widgets/placeholder_page.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include "await_task.h"
#include "real_server.h"
#include "scripted_responder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// scriptUser serves this body as the /me reply by default; the tests compare the home title and
// the account tile against its businessName, and the Change Password argument against its email.
const QByteArray userBody = R"({"user":{"_id":"u1","email":"owner@shop.in","businessName":"Sharma Stores",
    "address":"14 MG Road","phoneNumber":9876543210,"GstIN":"23ABCDE1234F1Z5"}})";

// The shop the user body above describes, on the real backend.
RealServer::Account sharmaStores()
{
    // Email, business name and GSTIN match userBody, so a test on the real backend sees the same
    // title as one on the scripted reply; dlNumber and taxFile are cleared so the account carries
    // neither.
    RealServer::Account account;
    account.email = QStringLiteral("owner@shop.in");
    account.businessName = QStringLiteral("Sharma Stores");
    account.address = QStringLiteral("14 MG Road, Indore, Madhya Pradesh");
    account.gstin = QStringLiteral("23ABCDE1234F1Z5");
    account.dlNumber.clear();
    account.taxFile.clear();
    return account;
}

// Reads the navigator's SnackBarHost. When no host exists yet it gives an empty string, so a
// comparison fails plainly instead of dereferencing null.
QString snack(Navigator *navigator)
{
    auto *host = navigator->findChild<SnackBarHost *>();
    return host ? host->currentText() : QString();
}

} // namespace

// init wipes QSettings and mounts a fresh navigator before each slot, and cleanup stops the
// fixture and drops the ApiV1Service interceptors afterwards, so no stored flag, server or
// interceptor carries over from one slot to the next.
class TestHome : public QObject {
    Q_OBJECT

    ScreenFixture f;

    // "/home" and the preferences are the real screens; every other route is a stand-in keeping its argument.
    void mount()
    {
        // Only these three routes are built for real. The navigator is 1280 by 800 with "/root" at
        // the bottom, so a pushed home page always sits above another route, and the drawer pixel
        // checks in asDrawn depend on this size.
        f.open(ScreenFixture::builtRoutes({QStringLiteral("/home"), QStringLiteral("default-preferences"),
                                           QStringLiteral("set-pin")}),
               {1280, 800}, QStringLiteral("/root"));
    }

    HomePage *openHome()
    {
        // The push result is ignored and the page is read back from the top of the navigator.
        // qobject_cast yields null if the top is not a HomePage, which callers catch with QVERIFY.
        auto pushed = f.navigator->push(QStringLiteral("/home"));
        Q_UNUSED(pushed);
        return qobject_cast<HomePage *>(f.navigator->top());
    }

    static bool rendered(HomePage *home)
    {
        // True once the cubit's state variant holds HomeRender. It stays false while loading and
        // after HomeError, so QTRY_VERIFY(rendered(home)) waits for the user fetch to finish
        // successfully.
        return std::holds_alternative<HomeRender>(home->cubit()->state());
    }

    template <class T> static T *child(QWidget *root, const QString &name)
    {
        // Searches every descendant by objectName, so control names such as "card:Products" are
        // the widgets' object names. Gives null when the name is absent or the widget is of
        // another type.
        return root->findChild<T *>(name);
    }

    void scriptUser(ScriptedResponder &responder, const QByteArray &body = userBody)
    {
        // Both calls are answered because opening home issues both, as the first test's request
        // log shows. Passing a different body replaces only the /me reply.
        responder.on("GET", "/api/v1/me", ScriptedReply::json(200, body));
        responder.on("GET", "/api/v1/get-token", ScriptedReply::json(200, R"({"token":"t-1"})"));
    }

    QAbstractButton *drawerEntry(HomePage *home, const QString &title)
    {
        return qobject_cast<QAbstractButton *>(home->drawer()->entry(title));
    }

private Q_SLOTS:
    void init()
    {
        // Clearing the store before mounting means each slot starts with no preference keys, so a
        // count of keys reflects only what the screens wrote.
        QSettings().clear();
        mount();
    }

    void cleanup()
    {
        // The fixture is stopped first; then the interceptors are removed so the next slot's
        // requests are not touched by this one's.
        f.stop();
        ApiV1Service::clearInterceptors();
    }

    void loadsTheUserAndWritesTheThreeDefaults()
    {
        // Starts the real backend with this account. The proxy log is emptied afterwards so
        // apiLines later holds only the calls the home screen makes.
        f.start(sharmaStores(), ScreenFixture::Messages::shown);
        f.server->proxy().clearRequests();

        HomePage *home = openHome();
        QVERIFY(home);
        // Until the user is there: a blue spinner, no app bar, no drawer.
        QVERIFY(!home->appBar()->isVisible());
        auto *spinner = child<CircularSpinner>(home, QStringLiteral("homeSpinner"));
        QVERIFY(spinner->isVisible());
        QCOMPARE(spinner->color(), QColor(0x00, 0x47, 0xFF));

        QTRY_VERIFY(rendered(home));
        QCOMPARE(home->title(), QStringLiteral("Sharma Stores"));
        QVERIFY(home->appBar()->isVisible());
        // Exactly two requests are made, and /me comes before /get-token.
        QCOMPARE(f.server->apiLines(),
                 QStringList({QStringLiteral("GET /me"), QStringLiteral("GET /get-token")}));

        // Exactly three defaults, written by the home screen.
        QSettings store;
        // The keys are sorted but the expected list is not, so this check holds only while the
        // three key strings sort in the order listed.
        QStringList keys = store.allKeys();
        keys.sort();
        QCOMPARE(keys, QStringList({preferences::barcodeButton, preferences::pendingOrders,
                                    preferences::shareButton}));
        QCOMPARE(store.value(preferences::barcodeButton).toBool(), true);
        QCOMPARE(store.value(preferences::pendingOrders).toBool(), false);
        QCOMPARE(store.value(preferences::shareButton).toBool(), false);

        // The drawer shows the account; Preferences opens at once without a PIN, and adds the other two flags.
        child<QAbstractButton>(home, QStringLiteral("drawerButton"))->click();
        QVERIFY(home->isDrawerOpen());
        auto *account = drawerEntry(home, QStringLiteral("Sharma Stores"));
        QVERIFY(!account); // the account tile is found by its role, not its title
        QCOMPARE(home->drawer()->entry(QStringLiteral("account"))->accessibleName(),
                 QStringLiteral("Sharma Stores"));
        drawerEntry(home, QStringLiteral("Preferences"))->click();
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("default-preferences"));
        // Opening Preferences brings the store to five keys, all flags: the two print-size keys
        // stay absent.
        QCOMPARE(QSettings().allKeys().size(), 5);
        QVERIFY(!QSettings().contains(preferences::defaultBill));
        QVERIFY(!QSettings().contains(preferences::defaultKot));
        // Pushing Preferences from the drawer does not close the drawer, so it is still open after
        // the pop.
        f.navigator->pop();
        QVERIFY(home->isDrawerOpen());
    }

    void storedFlagsAreLeftAlone()
    {
        // A stored false must survive: home writes its defaults only for keys that are absent.
        QSettings().setValue(preferences::barcodeButton, false);
        ScriptedResponder responder;
        // Points the API at the scripted responder rather than the real backend, so the replies
        // come from scriptUser.
        ApiV1Service::setBackendOrigin(responder.origin());
        scriptUser(responder);
        HomePage *home = openHome();
        QTRY_VERIFY(rendered(home));
        QCOMPARE(QSettings().value(preferences::barcodeButton).toBool(), false);
    }

    void cardsAndButtonsOpenTheirScreens_data()
    {
        // control says how the widget is reached: a "drawer:" prefix means a drawer entry title, a
        // "hold:" prefix means press and hold, and anything else is an object name that is
        // clicked.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("route");
        // argument picks which check applies to the pushed page's argument. An empty value means
        // the route must get no argument at all.
        QTest::addColumn<QString>("argument");
        // drawerAfter is whether the drawer is open once the pushed route is popped again.
        QTest::addColumn<bool>("drawerAfter");
        QTest::newRow("Products") << "card:Products"
                                  << "/search-product-list-screen"
                                  << "catalogue" << false;
        QTest::newRow("Party") << "card:Party"
                               << "/party_list"
                               << "" << false;
        QTest::newRow("Expense") << "card:Expense"
                                 << "/expense"
                                 << "" << false;
        QTest::newRow("Reports") << "card:Reports"
                                 << "/reports_page"
                                 << "" << false;
        QTest::newRow("Purchase") << "invoice:Purchase"
                                  << "/create_purchase"
                                  << "" << false;
        QTest::newRow("Sale") << "invoice:Sale"
                              << "/create_sale"
                              << "new sale" << false;
        // "hold:invoice:Sale" holds the same Sale button that a click opens as a sale, and expects
        // the sale return screen.
        QTest::newRow("Sale held") << "hold:invoice:Sale"
                                   << "/create_sale_return"
                                   << "" << false;
        QTest::newRow("account") << "drawer:account"
                                 << "Switch_Account"
                                 << "" << true;
        QTest::newRow("Estimates") << "drawer:Estimates"
                                   << "/create_estimate"
                                   << "new estimate" << true;
        QTest::newRow("About") << "drawer:About"
                               << "about"
                               << "" << true;
        // Unlike the other drawer entries, Change Password leaves the drawer closed when its
        // screen is popped.
        QTest::newRow("Change Password") << "drawer:Change Password"
                                         << "changepassword"
                                         << "user" << false;
    }

    void cardsAndButtonsOpenTheirScreens()
    {
        QFETCH(QString, control);
        QFETCH(QString, route);
        QFETCH(QString, argument);
        QFETCH(bool, drawerAfter);
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        scriptUser(responder);
        HomePage *home = openHome();
        QTRY_VERIFY(rendered(home));
        // The depth is taken after rendering, so exactly one push is expected from the control.
        const int depth = f.navigator->depth();

        if (control.startsWith(QLatin1String("drawer:"))) {
            home->openDrawer();
            // mid(7) strips the seven characters of "drawer:", so "drawer:About" looks up the
            // entry titled "About".
            auto *entry = qobject_cast<QAbstractButton *>(home->drawer()->entry(control.mid(7)));
            QVERIFY(entry);
            QTest::mouseClick(entry, Qt::LeftButton);
        } else if (control.startsWith(QLatin1String("hold:"))) {
            auto *button = child<QAbstractButton>(home, control.mid(5));
            // The press is not released until the route has been pushed, so the push must come
            // from holding the button, not from a click on release.
            QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
            QTRY_COMPARE(f.navigator->depth(), depth + 1);
            QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        } else {
            QTest::mouseClick(child<QAbstractButton>(home, control), Qt::LeftButton);
        }
        QTRY_COMPARE(f.navigator->depth(), depth + 1);
        QCOMPARE(f.navigator->topRouteName(), route);
        // The top page is cast to PlaceholderPage to read the std::any its route received.
        const std::any &given = qobject_cast<PlaceholderPage *>(f.navigator->top())->argument();
        if (argument.isEmpty()) {
            QVERIFY(!given.has_value());
        } else if (argument == QLatin1String("catalogue")) {
            // any_cast to a reference throws std::bad_any_cast when the argument is of another
            // type, so each branch also checks the argument's type.
            const auto &args = std::any_cast<const ProductListPageArgs &>(given);
            QCOMPARE(args.isSelecting, false);
            QCOMPARE(args.orderType, OrderType::none);
            QVERIFY(args.orderItems.isEmpty());
        } else if (argument == QLatin1String("new sale")) {
            const auto &args = std::any_cast<const BillingPageArgs &>(given);
            QVERIFY(args.orderItems.isEmpty());
            QVERIFY(!args.kotId && !args.tableNo);
        } else if (argument == QLatin1String("new estimate")) {
            const auto &args = std::any_cast<const EstimateBillingPageArgs &>(given);
            QVERIFY(args.estimate.orderItems.isEmpty());
            // A new estimate's table number is the string "-1", not an empty optional.
            QCOMPARE(args.estimate.tableNo, std::optional(QStringLiteral("-1")));
            QVERIFY(!args.estimate.kotId && !args.estimate.objectId);
            QCOMPARE(args.isEdit, false);
        } else if (argument == QLatin1String("user")) {
            const auto &user = std::any_cast<const User &>(given);
            QCOMPARE(user.email, std::optional(QStringLiteral("owner@shop.in")));
        }

        // Back on the home screen: the drawer is as the entry leaves it.
        f.navigator->pop();
        // After the pop, the test waits until home is the top widget again before checking the
        // drawer.
        QTRY_COMPARE(f.navigator->top(), static_cast<QWidget *>(home));
        QTRY_COMPARE(home->isDrawerOpen(), drawerAfter);
    }

    void aShopWithoutANameShowsEmptyTitles()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        // A /me body with nothing but an _id: the title and the account tile must come out as
        // empty strings instead of failing to render.
        scriptUser(responder, R"({"user":{"_id":"u1"}})");
        HomePage *home = openHome();
        QTRY_VERIFY(rendered(home));
        QCOMPARE(home->title(), QString());
        home->openDrawer();
        auto *account = static_cast<QAbstractButton *>(home->drawer()->entry(QStringLiteral("account")));
        QCOMPARE(account->text(), QString());
    }

    void aFailedUserFetchOffersRetryAndLogout()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        awaitTask(ApiV1Service::initCookiesManager());
        // Both calls fail with status 500. The message field is the text that appears in both the
        // snack bar and the error label.
        responder.on("GET", "/api/v1/me", ScriptedReply::json(500, R"({"message":"Database unavailable"})"));
        responder.on("GET", "/api/v1/get-token",
                     ScriptedReply::json(500, R"({"message":"Database unavailable"})"));
        HomePage *home = openHome();
        QTRY_VERIFY(std::holds_alternative<HomeError>(home->cubit()->state()));
        QCOMPARE(snack(f.navigator.get()), QStringLiteral("Database unavailable"));
        auto *message = child<QLabel>(home, QStringLiteral("homeErrorMessage"));
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("Database unavailable"));
        QVERIFY(!home->appBar()->isVisible());
        home->openDrawer();
        // In the error state the drawer does not open on request, matching the hidden app bar.
        QVERIFY(!home->isDrawerOpen());

        // Retry, once the backend is back.
        scriptUser(responder);
        QTest::mouseClick(child<QAbstractButton>(home, QStringLiteral("homeRetry")), Qt::LeftButton);
        QTRY_VERIFY(rendered(home));
        QCOMPARE(home->title(), QStringLiteral("Sharma Stores"));

        // And the way out when it is not.
        responder.on("GET", "/api/v1/me", ScriptedReply::dropped());
        responder.on("GET", "/api/v1/get-token", ScriptedReply::dropped());
        HomePage *second = openHome();
        QTRY_VERIFY(std::holds_alternative<HomeError>(second->cubit()->state()));
        QTest::mouseClick(child<QAbstractButton>(second, QStringLiteral("homeLogout")), Qt::LeftButton);
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("/sign-in"));
        // Logout leaves sign-in as the only route; the root and both home pages are removed.
        QCOMPARE(f.navigator->depth(), 1);
    }

    void logoutEndsTheSessionAndClearsTheStack()
    {
        f.start(sharmaStores(), ScreenFixture::Messages::shown);
        HomePage *home = openHome();
        QTRY_VERIFY(rendered(home));
        // Logout must emit Billing::changed exactly once.
        QSignalSpy emptied(&locator().get<Billing>(), &Billing::changed);

        home->openDrawer();
        QTest::mouseClick(drawerEntry(home, QStringLiteral("Logout")), Qt::LeftButton);
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("/sign-in"));
        QCOMPARE(f.navigator->depth(), 1);
        QCOMPARE(emptied.count(), 1);
        // No cookie is left: the backend no longer knows this client.
        QCOMPARE(awaitTask(UserService::shared().me()).failure().kind, Failure::Kind::refused);
    }

    void preferencesAreBehindThePin()
    {
        f.start(sharmaStores(), ScreenFixture::Messages::shown);
        // Sets the shop's PIN to 123456 on the real backend before home opens, so Preferences asks
        // for it.
        awaitTask(ApiV1Service::postRequest(QStringLiteral("/getpin"), Json{{"pin", 123456}}));
        HomePage *home = openHome();
        QTRY_VERIFY(rendered(home));
        const int depth = f.navigator->depth();
        home->openDrawer();

        // Clicks Preferences, waits for a PinCodeField on the new top, types the digits and
        // presses the dialog's verifyButton.
        auto askAndAnswer = [&](const QString &pin) {
            drawerEntry(home, QStringLiteral("Preferences"))->click();
            QTRY_VERIFY(f.navigator->top()->findChild<PinCodeField *>());
            auto *field = f.navigator->top()->findChild<PinCodeField *>();
            QTest::keyClicks(field, pin);
            QTest::mouseClick(
                f.navigator->top()->findChild<QAbstractButton *>(QStringLiteral("verifyButton")),
                Qt::LeftButton);
        };

        askAndAnswer(QStringLiteral("111111"));
        QTRY_COMPARE(snack(f.navigator.get()), QStringLiteral("Incorrect pin"));
        // A wrong PIN shows "Incorrect pin", closes the dialog and pushes nothing: the stack is
        // back to its old depth with home on top.
        QTRY_COMPARE(f.navigator->depth(), depth);
        QCOMPARE(f.navigator->top(), static_cast<QWidget *>(home));
        letClosedRoutesAnswer();

        askAndAnswer(QStringLiteral("123456"));
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("default-preferences"));
    }

    // The PIN lock is offered in the drawer: "Set PIN" while the shop has none, opening the PIN screen to set
    // one; that PIN then guards Preferences, and the entry reads "Change PIN" and opens the screen to change it.
    void theDrawerOffersThePinLock()
    {
        f.start(sharmaStores(), ScreenFixture::Messages::shown);
        HomePage *home = openHome();
        QTRY_VERIFY(rendered(home));
        QTest::mouseClick(child<QAbstractButton>(home, QStringLiteral("drawerButton")), Qt::LeftButton);
        QAbstractButton *entry = home->drawer()->pinEntry();
        // The entry's text follows the GET /pinstatus reply, so the test waits for that call
        // before reading the text.
        QTRY_VERIFY(f.server->apiLines().contains(QStringLiteral("GET /pinstatus")));
        QCOMPARE(entry->text(), QStringLiteral("Set PIN"));
        QCOMPARE(QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Name),
                 QStringLiteral("Set PIN"));

        QTest::mouseClick(entry, Qt::LeftButton);
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("set-pin"));
        QCOMPARE(f.navigator->top()->accessibleName(), QStringLiteral("Set PIN"));
        // The keyboard alone: the first PIN has the focus, Enter moves on, Enter in the last sets the PIN.
        QTRY_VERIFY(qobject_cast<PinCodeField *>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("246810"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("246810"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.navigator->top(), static_cast<QWidget *>(home));
        QCOMPARE(snack(f.navigator.get()), QStringLiteral("Pin lock has activated."));
        // The entry changes to "Change PIN" only after the set screen has closed, so the test
        // waits for it.
        QTRY_COMPARE(entry->text(), QStringLiteral("Change PIN"));
        letClosedRoutesAnswer();

        // Preferences is guarded now: six digits typed into the dialog and Enter open it.
        QTest::mouseClick(drawerEntry(home, QStringLiteral("Preferences")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PinCodeField *>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("246810"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("default-preferences"));
        f.navigator->pop();
        letClosedRoutesAnswer();

        // The entry is now found under its new title; the old "Set PIN" title would give null.
        QTest::mouseClick(home->drawer()->entry(QStringLiteral("Change PIN")), Qt::LeftButton);
        QTRY_COMPARE(f.navigator->topRouteName(), QStringLiteral("set-pin"));
        QCOMPARE(f.navigator->top()->accessibleName(), QStringLiteral("Change PIN"));
        QVERIFY(f.navigator->top()->findChild<QWidget *>(QStringLiteral("oldPinField")));
    }

    // The home screen and its drawer as drawn, for a person to look at (VANTREL_SCREENSHOT_DIR).
    void asDrawn()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        scriptUser(responder);
        // pushAndRemoveAll leaves home as the only route, so the grab shows the home page alone.
        f.navigator->pushAndRemoveAll(QStringLiteral("/home"));
        auto *home = qobject_cast<HomePage *>(f.navigator->top());
        QTRY_VERIFY(rendered(home));
        const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
        // The page is grabbed before the drawer opens, and the drawer grab comes after, so both
        // states are captured.
        const QImage page = f.navigator->grab().toImage();
        home->openDrawer();
        const QImage drawer = f.navigator->grab().toImage();
        // The images are saved only when the variable is set; the pixel checks below run either
        // way.
        if (!folder.isEmpty()) {
            QVERIFY(page.save(QDir(folder).filePath(QStringLiteral("home.png"))));
            QVERIFY(drawer.save(QDir(folder).filePath(QStringLiteral("home-drawer.png"))));
        }
        // The Sale button is green and the drawer panel white over a darkened page.
        const QRect sale = child<QWidget>(home, QStringLiteral("invoice:Sale"))->geometry();
        // The sample point is centred across the button and 12 pixels below its top edge. It is
        // mapped into navigator coordinates because the grab covers the whole navigator.
        const QPoint saleMiddle = child<QWidget>(home, QStringLiteral("invoice:Sale"))
                                      ->mapTo(f.navigator.get(), QPoint(sale.width() / 2, 12));
        QVERIFY(page.pixelColor(saleMiddle).green() > 140);
        // At 1280 by 800, x 150 lies on the drawer panel at the left, and x 900 lies on the
        // darkened page to its right.
        QCOMPARE(drawer.pixelColor(QPoint(150, 760)), QColor(Qt::white));
        QVERIFY(drawer.pixelColor(QPoint(900, 400)).lightness() < 140);
    }
};

VANTREL_TEST_MAIN(TestHome)
#include "tst_home.moc"
