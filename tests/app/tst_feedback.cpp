#include "app/navigator.h"
#include "route_outcome.h"
#include "services/global.h"
#include "services/locator.h"
#include "test_application.h"
#include "widgets/page.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

class TestFeedback : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    void mount()
    {
        navigator = std::make_unique<Navigator>();
        navigator->setRouteFactory(
            [](const QString &name, const std::any &) { return std::make_unique<Page>(name); });
        navigator->resize(800, 600);
        navigator->show();
        track(navigator->push(QStringLiteral("/root")));
        globalServices().navigatorKey->current = navigator.get();
    }

    SnackBarHost *host() const { return navigator->findChild<SnackBarHost *>(); }
    QLabel *snackLabel() const { return navigator->findChild<QLabel *>(QStringLiteral("snackBarText")); }

private Q_SLOTS:
    void cleanup()
    {
        navigator.reset();
        SnackBarHost::setDisplayDuration(4000ms);
    }

    void nothingHappensWithoutANavigator()
    {
        QVERIFY(globalServices().navigatorKey);
        QVERIFY(globalServices().navigatorKey->current.isNull());
        globalServices().errorSnackBar(QStringLiteral("lost"));
        globalServices().successSnackBar(QStringLiteral("lost"));
        globalServices().infoSnackBar(QStringLiteral("lost"));
        globalServices().showBottomSheetLoader();
        QCoreApplication::processEvents();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        // A navigator that has gone away counts as none.
        mount();
        navigator.reset();
        QVERIFY(globalServices().navigatorKey->current.isNull());
        globalServices().errorSnackBar(QStringLiteral("lost"));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void snackBarColours_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("background");
        QTest::newRow("error: red") << 0 << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("success: green") << 1 << QColor(0x4C, 0xAF, 0x50);
        QTest::newRow("info: orange 700") << 2 << QColor(0xF5, 0x7C, 0x00);
    }

    void snackBarColours()
    {
        QFETCH(int, kind);
        QFETCH(QColor, background);
        mount();
        const QString message = QStringLiteral("Product saved <b>now</b>");
        if (kind == 0)
            globalServices().errorSnackBar(message);
        else if (kind == 1)
            globalServices().successSnackBar(message);
        else
            globalServices().infoSnackBar(message);

        QWidget *bar = navigator->findChild<QWidget *>(QStringLiteral("snackBar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(snackLabel()->text(), message);
        QCOMPARE(snackLabel()->textFormat(), Qt::PlainText); // backend messages are shown, never interpreted
        QCOMPARE(bar->palette().color(QPalette::Window), background);
        QCOMPARE(snackLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(bar->accessibleName(), message);
        QCOMPARE(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::AlertMessage);
        // Along the bottom edge, full width.
        QCOMPARE(host()->geometry().bottom(), navigator->rect().bottom());
        QCOMPARE(host()->width(), navigator->width());
    }

    // A screen reader hears a dialog as a dialog, not as a plain pane over the screen.
    void dialogCardsAreDialogs()
    {
        mount();
        track(navigator->showDialog(std::make_unique<QLabel>(QStringLiteral("Delete the bill?")), true));
        QWidget *card = navigator->findChild<QWidget *>(QStringLiteral("dialogCard"));
        QVERIFY(card);
        QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Dialog);
    }

    void snackBarsQueue()
    {
        SnackBarHost::setDisplayDuration(50ms);
        mount();
        globalServices().errorSnackBar(QStringLiteral("first"));
        globalServices().infoSnackBar(QStringLiteral("second"));
        QCOMPARE(host()->currentText(), QStringLiteral("first"));
        QCOMPARE(host()->waiting(), 1);
        QTRY_COMPARE(host()->currentText(), QStringLiteral("second"));
        QCOMPARE(host()->waiting(), 0);
        QCOMPARE(host()->findChild<QWidget *>(QStringLiteral("snackBar"))->palette().color(QPalette::Window),
                 GlobalServices::infoColor);
        QTRY_VERIFY(!host()->isVisible());
        QCOMPARE(host()->currentText(), QString());
    }

    void snackBarStaysAboveNewRoutes()
    {
        mount();
        globalServices().errorSnackBar(QStringLiteral("Network down"));
        track(navigator->push(QStringLiteral("/next")));
        globalServices().showBottomSheetLoader();
        const QObjectList children = navigator->children();
        QWidget *topmost = nullptr;
        for (QObject *child : children)
            if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisible())
                topmost = w;
        QCOMPARE(topmost, host());
        QCOMPARE(host()->currentText(), QStringLiteral("Network down"));
    }

    void loaderSheetIsFixedUntilPopped()
    {
        mount();
        globalServices().showBottomSheetLoader();
        QCOMPARE(navigator->depth(), 2);
        QWidget *loader = navigator->top();
        QCOMPARE(loader->objectName(), QStringLiteral("bottomSheetLoader"));
        auto *spinner = loader->findChild<CircularSpinner *>();
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(spinner->color(), QColor(0x00, 0x47, 0xFF));
        QCOMPARE(spinner->strokeWidth(), 4.0);
        QVERIFY(spinner->isSpinning());
        QWidget *card = loader->parentWidget();
        QCOMPARE(card->geometry().bottom(), navigator->rect().bottom());

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : loader, Qt::Key_Escape);
        QTest::mouseClick(card->parentWidget(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->top(), loader);

        QPointer<CircularSpinner> guard = spinner;
        navigator->pop();
        QCOMPARE(navigator->depth(), 1);
        QTRY_VERIFY(guard.isNull());
    }
};

VANTREL_TEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
