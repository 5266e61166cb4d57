/*
 * Tests the application shell MyApp and its route table: the splash it starts on, the global
 * navigator key, the stores kept for the whole run, the names and order of routeTable, which
 * screen each route builds from which argument, refusals for wrong arguments, the splash shown for
 * unknown names, and the drawn look of a page with a snack bar and a loader sheet. initTestCase
 * registers the global services and applies the theme once, and each test then gets a fresh, shown
 * MyApp whose navigator it drives. isSplash compares a screen with what the initial route builds,
 * and shareOf measures how much of a screenshot region matches a colour.
 */
#include "app/app.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "app/theme.h"
#include "blocs/Kot/kot_cubit.h"
#include "models/route_args.h"
#include "models/user.h"
#include "provider/billing.h"
#include "route_outcome.h"
#include "services/global.h"
#include "services/locator.h"
#include "widgets/placeholder_page.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

// Lets std::any values go through QTest data columns, which is how route arguments are passed in
// the data-driven tests.
Q_DECLARE_METATYPE(std::any)

namespace {

// The splash is whatever "/" builds: same kind of screen and same title.
bool isSplash(const QWidget *screen)
{
    // Builds a new splash for the comparison on each call; it is destroyed when the function
    // returns.
    const std::unique_ptr<QWidget> splash = MyApp::onGenerateRoute(MyApp::initialRoute, {});
    // A null screen never matches. A screen matches only when both its class name and its
    // accessible name equal the splash's.
    return screen
           && QString::fromLatin1(screen->metaObject()->className())
                  == QString::fromLatin1(splash->metaObject()->className())
           && screen->accessibleName() == splash->accessibleName();
}

// Share of pixels in a region that are close to a colour.
double shareOf(const QImage &image, const QRect &region, const QColor &color)
{
    // A pixel counts when its red, green and blue each lie within 23 of the target. For example,
    // 65 hits in a 10 by 10 region give 0.65, and an empty region gives 0 instead of dividing by
    // zero.
    int hits = 0, total = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x, ++total) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 24 && std::abs(c.green() - color.green()) < 24
                && std::abs(c.blue() - color.blue()) < 24)
                ++hits;
        }
    return total ? double(hits) / total : 0;
}

} // namespace

class TestRoutes : public QObject {
    Q_OBJECT

    std::unique_ptr<MyApp> app;
    // Each test gets the navigator of the current MyApp, which init recreates before every test.
    Navigator *navigator() const { return app->navigator(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before all tests, so the services and the theme outlive each MyApp.
        registerGlobalServices();
        theme::apply(*qApp);
    }

    void init()
    {
        app = std::make_unique<MyApp>();
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }

    void cleanup() { app.reset(); }

    void startsOnTheSplashAndMountsTheNavigator()
    {
        // Mounting the app points the global navigator key at its navigator, and destroying the
        // app clears the key again.
        QCOMPARE(globalServices().navigatorKey->current.data(), navigator());
        QCOMPARE(navigator()->depth(), 1);
        QCOMPARE(navigator()->topRouteName(), QStringLiteral("/"));
        QVERIFY(isSplash(navigator()->top()));
        QCOMPARE(navigator()->top()->accessibleName(), QStringLiteral("Vantrel"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

        app.reset();
        QVERIFY(globalServices().navigatorKey->current.isNull());
    }

    void rootStoresLiveForTheWholeRun()
    {
        // The locator must hand back the same instance on each lookup, and that instance is not
        // touched when a new MyApp is made.
        registerAppStores();
        Billing &billing = locator().get<Billing>();
        QCOMPARE(&locator().get<Billing>(), &billing);
        QVERIFY(billing.salesBilling().isEmpty());
        KotCubit &kots = locator().get<KotCubit>();
        QCOMPARE(&locator().get<KotCubit>(), &kots);
        QVERIFY(kots.state().isEmpty());
        // The window coming and going leaves them as they are.
        app.reset();
        app = std::make_unique<MyApp>();
        QCOMPARE(&locator().get<Billing>(), &billing);
    }

    void routeNamesInTableOrder()
    {
        // Both order and exact spelling are checked. Some names lack a leading slash or use
        // underscores or capitals, and unknownNamesShowTheSplash shows that other spellings do not
        // match.
        const QStringList expected = {"/sign-in",
                                      "/home",
                                      "/create-product",
                                      "/party_list",
                                      "/search-product-list-screen",
                                      "about",
                                      "/reports_page",
                                      "/expense",
                                      "default-preferences",
                                      "/onlineorder_list",
                                      "/create_expense",
                                      "/create_party",
                                      "/create_sale",
                                      "/create_estimate",
                                      "/create_purchase",
                                      "/checkout",
                                      "/create_sale_return",
                                      "Switch_Account",
                                      "/party_credit",
                                      "changepassword",
                                      "/billing-list",
                                      "set-pin",
                                      "/table_page"};
        QStringList names;
        for (const Route &route : routeTable())
            names << route.name;
        QCOMPARE(names, expected);
    }

    void routesBuildTheirScreenWithTheirArgument_data()
    {
        QTest::addColumn<QString>("route");
        // keepsArgument says whether the built screen keeps the argument. For example, "/home"
        // ignores its 5 and keeps nothing, while "/create_expense" keeps an id but not an empty
        // argument.
        QTest::addColumn<std::any>("argument");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("keepsArgument");

        QTest::newRow("sign-in") << "/sign-in" << std::any{} << "SignInPage" << false;
        QTest::newRow("home ignores an argument") << "/home" << std::any(5) << "HomePage" << false;
        QTest::newRow("product form")
            << "/create-product" << std::any(CreateProductArgs{QStringLiteral("p1"), true}) << "CreateProduct"
            << true;
        QTest::newRow("product picker")
            << "/search-product-list-screen" << std::any(ProductListPageArgs{false, OrderType::none, {}})
            << "SearchProductListScreen" << true;
        QTest::newRow("new expense") << "/create_expense" << std::any{} << "CreateExpensePage" << false;
        QTest::newRow("expense by id")
            << "/create_expense" << std::any(QStringLiteral("e1")) << "CreateExpensePage" << true;
        QTest::newRow("party form") << "/create_party" << std::any(CreatePartyArguments{})
                                    << "CreatePartyPage" << true;
        QTest::newRow("sale") << "/create_sale" << std::any(BillingPageArgs{}) << "CreateSale" << true;
        QTest::newRow("purchase without argument")
            << "/create_purchase" << std::any{} << "CreatePurchase" << false;
        QTest::newRow("estimate") << "/create_estimate" << std::any(EstimateBillingPageArgs{})
                                  << "CreateEstimate" << true;
        QTest::newRow("checkout") << "/checkout" << std::any(CheckoutPageArgs{}) << "CheckoutPage" << true;
        QTest::newRow("party credit")
            << "/party_credit" << std::any(ScreenArguments{}) << "PartyCreditPage" << true;
        QTest::newRow("password without user") << "changepassword" << std::any{} << "ChangePassword" << false;
        QTest::newRow("password with user")
            << "changepassword" << std::any(User{}) << "ChangePassword" << true;
        QTest::newRow("bills list") << "/billing-list" << std::any(OrderType::purchase) << "BillingListScreen"
                                    << true;
        QTest::newRow("set pin") << "set-pin" << std::any(true) << "SetPinPage" << true;
        QTest::newRow("report table") << "/table_page" << std::any(tableArg{}) << "ReportTable" << true;
        QTest::newRow("switch account") << "Switch_Account" << std::any{} << "SwitchAccountPage" << false;
    }

    void routesBuildTheirScreenWithTheirArgument()
    {
        QFETCH(QString, route);
        QFETCH(std::any, argument);
        QFETCH(QString, screen);
        QFETCH(bool, keepsArgument);

        // A known route is pushed above the splash, which gives depth 2.
        track(navigator()->push(route, argument));
        QCOMPARE(navigator()->depth(), 2);
        QCOMPARE(navigator()->topRouteName(), route);
        QWidget *top = navigator()->top();
        // A stand-in carries the screen's name; a real screen is of the screen's class.
        auto *placeholder = qobject_cast<PlaceholderPage *>(top);
        QCOMPARE(placeholder ? top->accessibleName() : QString::fromLatin1(top->metaObject()->className()),
                 screen);
        // For a placeholder, the kept argument must have the same type as the one pushed.
        if (placeholder) {
            QCOMPARE(placeholder->title(), screen);
            QCOMPARE(placeholder->argument().has_value(), keepsArgument);
            if (keepsArgument)
                QCOMPARE(placeholder->argument().type().name(), argument.type().name());
        }
    }

    void wrongOrMissingArgumentsRefuseThePush_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<std::any>("argument");
        QTest::newRow("product form without arguments") << "/create-product" << std::any{};
        QTest::newRow("bills list with a text") << "/billing-list" << std::any(QStringLiteral("sale"));
        QTest::newRow("set pin without a flag") << "set-pin" << std::any{};
        QTest::newRow("checkout with sale arguments") << "/checkout" << std::any(BillingPageArgs{});
        QTest::newRow("expense id as a number") << "/create_expense" << std::any(12);
    }

    void wrongOrMissingArgumentsRefuseThePush()
    {
        QFETCH(QString, route);
        QFETCH(std::any, argument);
        // Each refusal logs a warning containing "cannot be built"; the test fails if that warning
        // is missing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be built")));
        auto outcome = track(navigator()->push(route, argument));
        // The push completes at once, and the splash stays as the only route.
        QVERIFY(outcome->done);
        QCOMPARE(navigator()->depth(), 1);
        QVERIFY(isSplash(navigator()->top()));
    }

    void unknownNamesShowTheSplash_data()
    {
        QTest::addColumn<QString>("route");
        // Names must match exactly: a difference in case, a trailing slash, a spelling or an empty
        // name all miss.
        QTest::newRow("other letter case") << QStringLiteral("/Home");
        QTest::newRow("upper-case table name") << QStringLiteral("ABOUT");
        QTest::newRow("lower-case table name") << QStringLiteral("switch_account");
        QTest::newRow("trailing slash") << QStringLiteral("/home/");
        QTest::newRow("misspelt") << QStringLiteral("/create-sale");
        QTest::newRow("empty") << QString();
    }

    void unknownNamesShowTheSplash()
    {
        QFETCH(QString, route);
        // The argument does not matter. An unknown name still pushes a splash screen, at depth 2,
        // under the name that was asked for.
        track(navigator()->push(route, std::any(CreateProductArgs{})));
        QCOMPARE(navigator()->depth(), 2);
        QVERIFY(isSplash(navigator()->top()));
        QCOMPARE(navigator()->topRouteName(), route);
    }

    // A placeholder page with a snack bar over its loader sheet, drawn for a person to look at; the pixels
    // checked are the ones the theme and the feedback promise.
    void theShellAsDrawn()
    {
        track(navigator()->push(QStringLiteral("/home")));
        // The snack bar and the loader sheet both come through the global services, not through
        // direct navigator calls.
        globalServices().errorSnackBar(QStringLiteral("Incorrect email or password"));
        globalServices().showBottomSheetLoader();
        app->resize(900, 640);
        // The loader sheet is the top route, so its content's parent is the sheet card.
        QWidget *sheetCard = navigator()->top()->parentWidget();
        // Waits for the resize to settle and the card to sit on the bottom edge before the
        // screenshot is grabbed.
        QTRY_COMPARE(sheetCard->geometry().bottom(), navigator()->rect().bottom());

        const QImage shot = app->grab().toImage();
        // The screenshot is saved only when this environment variable names a folder.
        const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("shell.png"))));

        const QRect snack = navigator()->findChild<SnackBarHost *>()->geometry();
        // Most of the snack bar must show the error colour, and at least a small share of the
        // sheet card must show the given colour.
        QVERIFY(shareOf(shot, snack.adjusted(0, 0, 0, 0), GlobalServices::errorColor) > 0.6);
        QVERIFY(shareOf(shot, sheetCard->geometry(), QColor(0x00, 0x47, 0xFF)) > 0.001);
        // The barrier darkens the page's app bar above the sheet.
        const QColor barrier = shot.pixelColor(navigator()->mapTo(app.get(), QPoint(400, 20)));
        QVERIFY(barrier.lightness() < 140);
    }
};

// Creates the QApplication and runs every private slot of TestRoutes.
QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
