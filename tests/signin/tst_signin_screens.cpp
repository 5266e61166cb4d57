// How the sign-in screen, the PIN dialog and the PIN page look. Set VANTREL_SCREENSHOTS to a folder to keep
// the pictures for a look by eye.
#include "app/theme.h"
#include "pages/set_pin.h"
#include "pages/sign_in.h"
#include "pages/splash.h"
#include "signin_fixture.h"
#include "test_application.h"
#include "widgets/pin_code_field.h"
#include "widgets/pin_validation.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// Share of pixels in a region that are close to a colour.
double shareOf(const QImage &image, const QRect &region, const QColor &color, int tolerance = 40)
{
    int hits = 0, total = 0;
    for (int y = region.top(); y <= region.bottom(); y += 2)
        for (int x = region.left(); x <= region.right(); x += 2, ++total) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < tolerance && std::abs(c.green() - color.green()) < tolerance
                && std::abs(c.blue() - color.blue()) < tolerance)
                ++hits;
        }
    return total ? double(hits) / total : 0;
}

void keep(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(image.save(QDir(folder).filePath(name)));
}

} // namespace

class TestSignInScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    QImage grab()
    {
        QCoreApplication::processEvents();
        return navigator->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    void cleanup() { navigator.reset(); }

    void signInScreen()
    {
        navigator = mountNavigator({QStringLiteral("/sign-in")});
        track(navigator->push(QStringLiteral("/sign-in")));
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        const QImage shot = grab();
        keep(shot, QStringLiteral("sign_in.png"));
        // The picture takes the larger share, on the right; the form sits on white on the left.
        auto *picture = navigator->findChild<QWidget *>(QStringLiteral("signInPicture"));
        QVERIFY(picture);
        QVERIFY(picture->width() > navigator->width() / 2);
        QVERIFY(shareOf(shot, QRect(picture->mapTo(navigator.get(), QPoint(0, 0)), picture->size()),
                        QColor(0x00, 0x47, 0xFF), 90)
                > 0.3);
        QVERIFY(shareOf(shot, QRect(0, 0, 40, shot.height()), Qt::white, 8) > 0.95);
        // The login button is the filled accent blue.
        auto *login = navigator->findChild<QWidget *>(QStringLiteral("loginButton"));
        const QRect button(login->mapTo(navigator.get(), QPoint(0, 0)), login->size());
        QVERIFY(shareOf(shot, button.adjusted(4, 4, -4, -4), QColor(0x00, 0x47, 0xFF), 10) > 0.5);

        // Narrow windows still show the whole form.
        navigator->resize(820, 640);
        const QImage narrow = grab();
        keep(narrow, QStringLiteral("sign_in_narrow.png"));
        QVERIFY(login->isVisible());
    }

    void pinDialog()
    {
        navigator = mountNavigator({});
        track(navigator->push(QStringLiteral("/reports")));
        auto answer = track([](QWidget *screen) -> QCoro::Task<std::any> {
            co_return std::any(co_await PinValidation::showPinDialog(screen));
        }(navigator->top()));
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        auto *field = navigator->findChild<PinCodeField *>(QStringLiteral("pinField"));
        QVERIFY(field);
        typeInto(field, QStringLiteral("0123"));
        const QImage shot = grab();
        keep(shot, QStringLiteral("pin_dialog.png"));
        // The typed digits never show; four of the six cells hold a star.
        QCOMPARE(field->text(), QStringLiteral("0123"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(!field->displayText().contains(u'1'));
        const QRect card(field->mapTo(navigator.get(), QPoint(0, 0)), field->size());
        QVERIFY(shareOf(shot, card, Qt::white, 8) > 0.5);
    }

    void setPinPage_data()
    {
        QTest::addColumn<bool>("isChange");
        QTest::newRow("set") << false;
        QTest::newRow("change") << true;
    }

    void setPinPage()
    {
        QFETCH(bool, isChange);
        navigator = mountNavigator({QStringLiteral("set-pin")});
        track(navigator->push(QStringLiteral("/home")));
        track(navigator->push(QStringLiteral("set-pin"), isChange));
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        auto *field = navigator->findChild<PinFormField *>(QStringLiteral("newPinField"));
        typeInto(field->field(), QStringLiteral("12"));
        keep(grab(), isChange ? QStringLiteral("change_pin.png") : QStringLiteral("set_pin.png"));
        QCOMPARE(field->errorText(), QStringLiteral("Invalid pin"));
    }

    void splashScreen()
    {
        navigator = mountNavigator({});
        auto splash = std::make_unique<SplashScreen>();
        SplashScreen *shown = splash.get();
        navigator->setRouteFactory([&splash](const QString &, const std::any &) -> std::unique_ptr<QWidget> {
            return std::move(splash);
        });
        track(navigator->push(QStringLiteral("/splash-look")));
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        const QImage shot = grab();
        keep(shot, QStringLiteral("splash.png"));
        auto *logo = shown->findChild<QWidget *>(QStringLiteral("splashLogo"));
        QVERIFY(logo);
        // White around a logo drawn in the middle.
        QVERIFY(shareOf(shot, QRect(0, 0, shot.width(), 60), Qt::white, 4) > 0.98);
        QVERIFY(shareOf(shot, QRect(shot.width() / 2 - 350, shot.height() / 2 - 100, 700, 200), Qt::white, 4)
                < 0.9);
    }
};

VANTREL_TEST_MAIN(TestSignInScreens)
#include "tst_signin_screens.moc"
