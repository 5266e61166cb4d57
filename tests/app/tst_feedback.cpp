#include "app/navigator.h"
#include "platform/file_opener.h"
#include "recording_opener.h"
#include "route_outcome.h"
#include "screen_fixture.h"
#include "services/global.h"
#include "services/locator.h"
#include "test_application.h"
#include "widgets/page.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

class TestFeedback : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    void mount()
    {
        navigator = ScreenFixture::mount(
            [](const QString &name, const std::any &) { return std::make_unique<Page>(name); }, {800, 600},
            QStringLiteral("/root"));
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
        // Green: a red message is the covered screen's own and goes when a new one opens.
        globalServices().successSnackBar(QStringLiteral("Order saved"));
        track(navigator->push(QStringLiteral("/next")));
        globalServices().showBottomSheetLoader();
        const QObjectList children = navigator->children();
        QWidget *topmost = nullptr;
        for (QObject *child : children)
            if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisible())
                topmost = w;
        QCOMPARE(topmost, host());
        QCOMPARE(host()->currentText(), QStringLiteral("Order saved"));
    }

    // The bar lets a click through to the control under it; only its own buttons take clicks.
    void clickUnderTheSnackBarReachesTheControl()
    {
        mount();
        auto *form = qobject_cast<Page *>(navigator->top());
        auto *column = new QVBoxLayout(form->body());
        column->addStretch(1);
        auto *save = new QPushButton(QStringLiteral("Save"), form->body());
        save->setMinimumHeight(40);
        column->addWidget(save);
        column->setContentsMargins(0, 0, 0, 0);
        QSignalSpy saved(save, &QPushButton::clicked);
        QTRY_VERIFY(save->isVisible() && save->geometry().bottom() >= form->body()->height() - 2);

        globalServices().errorSnackBar(QStringLiteral("Enter a valid number"));
        const QRect saveArea(save->mapTo(navigator.get(), QPoint()), save->size());
        QVERIFY(host()->geometry().intersects(saveArea));
        const QPoint underBar = host()->geometry().intersected(saveArea).center();
        QTest::mouseClick(navigator->windowHandle(), Qt::LeftButton, {}, underBar);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(host()->currentText(), QStringLiteral("Enter a valid number"));
    }

    // Over an open sheet the bar rests on the sheet's top edge, clear of the sheet's buttons.
    void snackBarRestsAboveAnOpenSheet()
    {
        mount();
        auto sheet = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(sheet.get());
        column->addWidget(new QLabel(QStringLiteral("Enter Amount"), sheet.get()));
        auto *confirm = new QPushButton(QStringLiteral("Confirm"), sheet.get());
        column->addWidget(confirm);
        QWidget *shown = sheet.get();
        track(navigator->showBottomSheet(std::move(sheet), true));
        globalServices().errorSnackBar(QStringLiteral("Incorrect pin"));
        const QRect card = shown->parentWidget()->geometry();
        QTRY_COMPARE(host()->geometry().bottom(), card.top() - 1);
        QVERIFY(!host()->geometry().intersects(
            QRect(confirm->mapTo(navigator.get(), QPoint()), confirm->size())));
        navigator->pop();
        QTRY_COMPARE(host()->geometry().bottom(), navigator->rect().bottom());
    }

    // A red message belongs to the screen that showed it: it goes when a new screen opens, not when a dialog
    // opens over it or the screen above it closes. Other messages tell what led to the new screen and stay.
    void redMessageGoesWithItsScreen_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("stays");
        QTest::newRow("red, a screen opens") << "red"
                                             << "push" << false;
        QTest::newRow("red, the screen is replaced") << "red"
                                                     << "replace" << false;
        QTest::newRow("red, a dialog opens") << "red"
                                             << "dialog" << true;
        QTest::newRow("red, back to the screen below") << "red"
                                                       << "pop" << true;
        QTest::newRow("green, a screen opens") << "green"
                                               << "push" << true;
    }

    void redMessageGoesWithItsScreen()
    {
        QFETCH(QString, colour);
        QFETCH(QString, then);
        QFETCH(bool, stays);
        mount();
        track(navigator->push(QStringLiteral("/report_table")));
        const QString message = QStringLiteral("Invoice not found");
        if (colour == QLatin1String("red"))
            globalServices().errorSnackBar(message);
        else
            globalServices().successSnackBar(message);
        globalServices().errorSnackBar(QStringLiteral("waiting behind it"));
        if (then == QLatin1String("push"))
            track(navigator->push(QStringLiteral("/checkout")));
        else if (then == QLatin1String("replace"))
            navigator->pushReplacement(QStringLiteral("/checkout"));
        else if (then == QLatin1String("dialog"))
            track(navigator->showDialog(std::make_unique<QLabel>(QStringLiteral("Filter")), true));
        else
            navigator->pop();
        QCOMPARE(host()->currentText(), stays ? message : QString());
        // What was queued behind a red message on the left screen goes too.
        QCOMPARE(host()->waiting(),
                 then == QLatin1String("push") || then == QLatin1String("replace") ? 0 : 1);
    }

    // A stored document's message stays until it is used or dismissed, and offers to open the folder.
    void documentMessageStaysAndOpensItsFolder()
    {
        SnackBarHost::setDisplayDuration(30ms);
        mount();
        RecordingOpener recorder;
        platform::FileOpener::setInstance(&recorder);
        const QString path = QStringLiteral("/home/owner/Documents/Vantrel/Sale.xlsx");
        globalServices().documentSnackBar(QStringLiteral("Downloaded at ") + path, path);
        QTest::qWait(120);
        QCOMPARE(host()->currentText(), QStringLiteral("Downloaded at ") + path);
        QPushButton *open = host()->actionButton();
        QVERIFY(open->isVisible());
        QCOMPARE(open->text(), QStringLiteral("Open folder"));
        QVERIFY(!host()->geometry().isEmpty());
        QTest::mouseClick(navigator->windowHandle(), Qt::LeftButton, {},
                          open->mapTo(navigator.get(), open->rect().center()));
        QCOMPARE(recorder.opened, QStringList{QStringLiteral("/home/owner/Documents/Vantrel")});
        QVERIFY(!host()->isVisible());

        globalServices().documentSnackBar(QStringLiteral("Saved to ") + path, path);
        QPushButton *dismiss = host()->dismissButton();
        QCOMPARE(QAccessible::queryAccessibleInterface(dismiss)->text(QAccessible::Name),
                 QStringLiteral("Dismiss"));
        QTest::mouseClick(navigator->windowHandle(), Qt::LeftButton, {},
                          dismiss->mapTo(navigator.get(), dismiss->rect().center()));
        QVERIFY(!host()->isVisible());

        // With another message waiting, it gives way after the usual time.
        globalServices().documentSnackBar(QStringLiteral("Saved to ") + path, path);
        globalServices().errorSnackBar(QStringLiteral("Network down"));
        QTRY_COMPARE(host()->currentText(), QStringLiteral("Network down"));
        QVERIFY(!host()->actionButton()->isVisible());
        platform::FileOpener::setInstance(nullptr);
        QCOMPARE(recorder.opened.size(), 1);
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
