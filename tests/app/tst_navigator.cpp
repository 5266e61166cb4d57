/*
 * Tests the route stack of Navigator in a mounted 800 by 600 window: pushed pages, dialogs and
 * bottom sheets, how they cover one another, how each can be dismissed, and what value each push
 * completes with. Before each test, init mounts a fresh navigator through ScreenFixture and pushes
 * "/root", and cleanup destroys it. The route factory throws for "/broken", builds nothing for
 * "/empty" and builds a CountingPage for any other name. Pushes are followed through track, and
 * completions arrive from the event loop rather than inside the call that closes a route, which is
 * why QTRY_ checks follow most pops.
 */
#include "app/navigator.h"
#include "route_outcome.h"
#include "screen_fixture.h"
#include "widgets/dialog_frame.h"
#include "widgets/page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A page that counts its hooks, so tests see when a route starts and leaves.
class CountingPage : public Page {
public:
    // The object name is the title, which the factory sets to the route name, so
    // TestNavigator::page can find the page with findChild. The field is named after the title too
    // and sits in body(), giving tests a widget that can take focus inside a page.
    explicit CountingPage(const QString &title) : Page(title)
    {
        setObjectName(title);
        auto *layout = new QVBoxLayout(body());
        field = new QLineEdit(body());
        field->setObjectName(title + QStringLiteral("-field"));
        layout->addWidget(field);
    }
    // Raised only by the onShown and dispose overrides below, so tests can check that each hook
    // runs once per route even when a page is covered and shown again.
    int shown = 0;
    int disposed = 0;
    // Parented to body(), so Qt deletes it with the page; tests give it focus to press Escape from
    // inside a page.
    QLineEdit *field;

protected:
    void onShown() override { ++shown; }
    void dispose() override { ++disposed; }
};

// Dialog content with two fields, to see where keyboard focus goes.
std::unique_ptr<QWidget> dialogContent(const QString &name = QStringLiteral("dialogContent"))
{
    // Returns an unparented widget that the caller hands to showDialog or showBottomSheet. The
    // fields are named "first" and "second" so tests can look them up. The 300 by 120 minimum
    // gives the card a size to lay out, and overlayPlacement uses the 120 as the lower bound for a
    // sheet's height.
    auto content = std::make_unique<QWidget>();
    content->setObjectName(name);
    auto *layout = new QVBoxLayout(content.get());
    for (const char *field : {"first", "second"}) {
        auto *edit = new QLineEdit(content.get());
        edit->setObjectName(QString::fromLatin1(field));
        layout->addWidget(edit);
    }
    content->setMinimumSize(300, 120);
    return content;
}

// Near the top-left of the navigator and pushed down by an eighth of its height, which is (5, 80)
// in the 600-pixel-high window. The tests click there expecting to hit the barrier rather than a
// card.
QPoint barrierPoint(Navigator *navigator) { return QPoint(5, 5) + QPoint(0, navigator->height() / 8); }

} // namespace

// Each private slot is run by QTest as a test, with init before it and cleanup after it, so every
// test gets a navigator of its own.
class TestNavigator : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    // Works only for pages that the factory built, because it names each CountingPage after its
    // route; it returns nullptr for dialog content or for a page already deleted.
    CountingPage *page(const QString &name) const { return navigator->findChild<CountingPage *>(name); }

private Q_SLOTS:
    void init()
    {
        // The factory receives the route name and its argument. Throwing or returning nullptr
        // makes a route that cannot be built, which routesThatCannotBeBuiltLeaveTheStack relies
        // on.
        navigator = ScreenFixture::mount(
            [](const QString &name, const std::any &argument) -> std::unique_ptr<QWidget> {
                if (name == QLatin1String("/broken"))
                    throw std::runtime_error("argument missing");
                if (name == QLatin1String("/empty"))
                    return nullptr;
                Q_UNUSED(argument);
                return std::make_unique<CountingPage>(name);
            },
            {800, 600});
        // Visibility, geometry and focus checks need a shown window, so the test waits until the
        // window is exposed before the first push.
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        // Every test starts with "/root" as the first route, at depth 1.
        track(navigator->push(QStringLiteral("/root")));
    }

    // Destroying the navigator completes any outcome still waiting, as
    // navigatorGoneCompletesWaitingPushes checks.
    void cleanup() { navigator.reset(); }

    void pushCompletesWithThePoppedValue()
    {
        // The 7 is the route's argument. The factory ignores it, so this only checks that an
        // argument does not get in the way of a push.
        auto outcome = track(navigator->push(QStringLiteral("/a"), 7));
        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->topRouteName(), QStringLiteral("/a"));
        // A QPointer turns null when the page is deleted, so the test can watch for a deletion
        // that happens later without holding a dangling pointer.
        QPointer<QWidget> a = navigator->top();
        QVERIFY(!outcome->done);

        navigator->pop(QStringLiteral("picked"));
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topRouteName(), QStringLiteral("/root"));
        // The push resumes from the event loop, never inside pop().
        QVERIFY(!outcome->done);
        // QTRY_VERIFY spins the event loop until the queued completion lands.
        QTRY_VERIFY(outcome->done);
        QCOMPARE(std::any_cast<QString>(outcome->value), QStringLiteral("picked"));
        // The popped page is deleted after pop() returns, not during it, so only a check that
        // waits sees it gone.
        QTRY_VERIFY(a.isNull());
    }

    void coveredPagesStayAliveAndHooksRunOnce()
    {
        CountingPage *root = page(QStringLiteral("/root"));
        QVERIFY(root);
        QCOMPARE(root->shown, 1);
        // The first route has nowhere to go back to, so its back button stays hidden.
        QVERIFY(!root->backButton()->isVisible());

        track(navigator->push(QStringLiteral("/a")));
        CountingPage *a = page(QStringLiteral("/a"));
        QVERIFY(a && a->isVisible());
        // The covered page stays alive and keeps its state, but it is hidden.
        QVERIFY(!root->isVisible());
        QVERIFY(a->backButton()->isVisible());
        QCOMPARE(a->accessibleName(), QStringLiteral("/a"));

        // The back button pops the route just as pop() does.
        QTest::mouseClick(a->backButton(), Qt::LeftButton);
        QCOMPARE(navigator->top(), root);
        QVERIFY(root->isVisible());
        QCOMPARE(root->shown, 1); // shown again, but started only once
        // Only the route that left is disposed; the root page that is uncovered again is not.
        QCOMPARE(a->disposed, 1);
        QCOMPARE(root->disposed, 0);
    }

    void pageFromDialogLiesAboveItAndPopClosesTheTop()
    {
        // The true makes the dialog dismissible; the tests below pass the same flag as
        // "dismissible".
        auto dialog = track(navigator->showDialog(dialogContent(), true));
        QWidget *content = navigator->top();
        QCOMPARE(content->objectName(), QStringLiteral("dialogContent"));
        QVERIFY(page(QStringLiteral("/root"))->isVisible()); // a dialog leaves its page in view
        // A dialog has no route name, so the top route name is empty while it is on top.
        QCOMPARE(navigator->topRouteName(), QString());

        auto above = track(navigator->push(QStringLiteral("/above")));
        CountingPage *abovePage = page(QStringLiteral("/above"));
        QCOMPARE(navigator->top(), abovePage);
        // The stack reads root at 0, dialog at 1 and the new page at 2. A page pushed from a
        // dialog stacks above it and hides both the dialog and the root page.
        QCOMPARE(navigator->indexOf(abovePage), 2);
        QCOMPARE(navigator->indexOf(content), 1);
        QVERIFY(!content->isVisible());
        QVERIFY(!page(QStringLiteral("/root"))->isVisible());
        QVERIFY(abovePage->backButton()->isVisible());

        // pop(1) completes the top push with the int 1 and leaves the dialog on top.
        navigator->pop(1);
        QCOMPARE(navigator->top(), content);
        QVERIFY(content->isVisible());
        // With the page gone, the dialog again shows its root page beneath it.
        QVERIFY(page(QStringLiteral("/root"))->isVisible());
        QTRY_VERIFY(above->done);
        QCOMPARE(std::any_cast<int>(above->value), 1);
        QVERIFY(!dialog->done);

        // pop(2) closes the dialog, and its outcome receives the 2.
        navigator->pop(2);
        QCOMPARE(navigator->depth(), 1);
        QTRY_VERIFY(dialog->done);
        QCOMPARE(std::any_cast<int>(dialog->value), 2);
    }

    // Builds twelve rows, dialog or sheet by dismissible or fixed by three gestures. Each row name
    // spells out all three, as in "sheet fixed card".
    void overlayDismissal_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("gesture");
        for (bool sheet : {false, true})
            for (bool dismissible : {true, false})
                for (const char *gesture : {"escape", "barrier", "card"}) {
                    const QByteArray row = QByteArray(sheet ? "sheet" : "dialog")
                                           + (dismissible ? " dismissible " : " fixed ") + gesture;
                    QTest::newRow(row.constData()) << sheet << dismissible << QString::fromLatin1(gesture);
                }
    }

    void overlayDismissal()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, dismissible);
        QFETCH(QString, gesture);
        // The row picks whether the content opens as a sheet or as a dialog; both go through the
        // same checks.
        auto outcome = track(sheet ? navigator->showBottomSheet(dialogContent(), dismissible)
                                   : navigator->showDialog(dialogContent(), dismissible));
        QWidget *content = navigator->top();
        // The content sits in a card, and the card's parent is the overlay. The overlay must cover
        // the whole navigator, which the next check requires.
        QWidget *overlay = content->parentWidget()->parentWidget();
        QCOMPARE(overlay->geometry(), navigator->rect());

        if (gesture == QLatin1String("escape")) {
            // From inside a field too: the field does not use Escape, the overlay does.
            auto *field = content->findChild<QLineEdit *>(QStringLiteral("first"));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
        } else if (gesture == QLatin1String("barrier")) {
            // A click on the overlay outside the card, which is the barrier.
            QTest::mouseClick(overlay, Qt::LeftButton, {}, barrierPoint(navigator.get()));
        } else {
            // (2, 2) inside the content lands on the card itself, which never dismisses.
            QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(2, 2));
        }

        // Only a dismissible overlay closes, and only by Escape or a barrier click. For example,
        // "dialog dismissible card" stays at depth 2, and "sheet dismissible barrier" drops to 1.
        const bool closes = dismissible && gesture != QLatin1String("card");
        QCOMPARE(navigator->depth(), closes ? 1 : 2);
        if (closes) {
            QTRY_VERIFY(outcome->done);
            // Dismissal completes with an empty value, unlike a pop that passes a value.
            QVERIFY(!outcome->value.has_value());
        } else {
            QCOMPARE(navigator->top(), content);
            // Lets queued events run, so a completion that came late would be seen by the next
            // check.
            QCoreApplication::processEvents();
            QVERIFY(!outcome->done);
        }
    }

    // Escape does what the route's own way out does: the close control marked for it on a dialog or sheet
    // that a click outside does not close, the back arrow on a pushed page.
    void escapeTakesTheRoutesWayOut_data()
    {
        // depthAfter is the depth after Escape, and closeClicks is how often the marked control
        // was clicked. In the "page+close" row the page's own marked control takes Escape instead
        // of the back arrow, and because its handler only counts, the page stays at depth 2.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("depthAfter");
        QTest::addColumn<int>("closeClicks");
        QTest::newRow("fixed dialog with a close control") << "dialog" << 1 << 1;
        QTest::newRow("fixed sheet with a close control") << "sheet" << 1 << 1;
        QTest::newRow("pushed page") << "page" << 1 << 0;
        QTest::newRow("pushed page with its own close control") << "page+close" << 2 << 1;
        QTest::newRow("first page: nowhere to go back to") << "root" << 1 << 0;
    }

    void escapeTakesTheRoutesWayOut()
    {
        QFETCH(QString, route);
        QFETCH(int, depthAfter);
        QFETCH(int, closeClicks);
        // Counts clicks on the control that closesOnEscape marks; the lambdas capture it by
        // reference and run only during this test.
        int clicks = 0;
        std::shared_ptr<RouteOutcome> outcome;
        QWidget *typingIn = nullptr;
        if (route == QLatin1String("dialog") || route == QLatin1String("sheet")) {
            auto content = dialogContent();
            auto *close = new QPushButton(QStringLiteral("Close"), content.get());
            // Marks the button as the one that Escape presses for its route.
            Navigator::closesOnEscape(close);
            // The handler pops with "closed", so the final check can tell that Escape went through
            // this button; a plain dismissal would complete with no value.
            connect(close, &QPushButton::clicked, this, [&clicks, this] {
                ++clicks;
                navigator->pop(QStringLiteral("closed"));
            });
            outcome = track(route == QLatin1String("sheet")
                                ? navigator->showBottomSheet(std::move(content), false)
                                : navigator->showDialog(std::move(content), false));
            // Escape is pressed from the second field, so the key does not come only from the
            // first widget in the content.
            typingIn = navigator->top()->findChild<QLineEdit *>(QStringLiteral("second"));
        } else if (route == QLatin1String("root")) {
            // Nothing is pushed: Escape on the first route has nowhere to go, so the depth stays
            // at 1.
            typingIn = page(QStringLiteral("/root"))->field;
        } else {
            outcome = track(navigator->push(QStringLiteral("/form")));
            CountingPage *form = page(QStringLiteral("/form"));
            if (route == QLatin1String("page+close")) {
                auto *close = new QPushButton(QStringLiteral("Discard"), form->body());
                // A child added to a widget that is already visible stays hidden until it is shown
                // explicitly.
                close->show();
                Navigator::closesOnEscape(close);
                // This handler only counts and does not pop, so the page remains.
                connect(close, &QPushButton::clicked, this, [&clicks] { ++clicks; });
            }
            typingIn = form->field;
        }
        typingIn->setFocus();
        // Focus may arrive only after events are handled; waiting makes sure Escape starts from
        // the field that actually has focus.
        QTRY_COMPARE(QApplication::focusWidget(), typingIn);
        QTest::keyClick(typingIn, Qt::Key_Escape);
        QCOMPARE(navigator->depth(), depthAfter);
        QCOMPARE(clicks, closeClicks);
        if (route == QLatin1String("dialog") || route == QLatin1String("sheet")) {
            QTRY_VERIFY(outcome->done);
            QCOMPARE(std::any_cast<QString>(outcome->value), QStringLiteral("closed"));
        }
    }

    // A dialog that names no focus gives it to its first field that takes typing, so typing goes there at once.
    void dialogFocusesItsFirstTypingField()
    {
        // The Help button and the read-only field come first in the layout but take no typing, so
        // the focus must skip both of them and land on typed.
        auto content = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(content.get());
        auto *shown = new QLineEdit(QStringLiteral("owner@shop.in"), content.get());
        shown->setReadOnly(true);
        layout->addWidget(new QPushButton(QStringLiteral("Help"), content.get()));
        layout->addWidget(shown);
        auto *typed = new QLineEdit(content.get());
        layout->addWidget(typed);
        track(navigator->showDialog(std::move(content), true));
        QTRY_COMPARE(QApplication::focusWidget(), typed);
        // The keys go to whatever has focus, so the text landing in typed proves that focus went
        // there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
        QCOMPARE(typed->text(), QStringLiteral("42"));
    }

    void overlayPlacement()
    {
        // Opened as fixed, so only the explicit pop below closes it.
        track(navigator->showBottomSheet(dialogContent(QStringLiteral("sheet")), false));
        QWidget *sheetCard = navigator->top()->parentWidget();
        // A sheet is anchored to the bottom edge and spans the full width. Its height lies between
        // the content's 120-pixel minimum and 9/16 of the navigator, which is at most 337 pixels
        // in a 600-pixel-high window.
        QCOMPARE(sheetCard->geometry().bottom(), navigator->rect().bottom());
        QCOMPARE(sheetCard->width(), navigator->width());
        QVERIFY(sheetCard->height() >= 120 && sheetCard->height() <= navigator->height() * 9 / 16);
        // pop() with no value removes the sheet before the dialog is checked.
        navigator->pop();

        track(navigator->showDialog(dialogContent(QStringLiteral("dialog")), false));
        QWidget *dialogCard = navigator->top()->parentWidget();
        QCOMPARE(dialogCard->geometry().center(), navigator->rect().center());
        // After a resize the card is centred again, possibly only once layout events run, hence
        // QTRY.
        navigator->resize(1000, 700);
        QTRY_COMPARE(dialogCard->geometry().center(), navigator->rect().center());
    }

    void tabStaysInsideTheDialog()
    {
        track(navigator->showDialog(dialogContent(), true));
        QWidget *content = navigator->top();
        auto *first = content->findChild<QLineEdit *>(QStringLiteral("first"));
        auto *second = content->findChild<QLineEdit *>(QStringLiteral("second"));
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // Tab from the last field wraps back to the first instead of leaving the dialog, and
        // Backtab wraps the other way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first); // not the page's field below the barrier
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), second);
    }

    void replacementAndClearing()
    {
        auto a = track(navigator->push(QStringLiteral("/a")));
        auto b = track(navigator->push(QStringLiteral("/b")));
        QPointer<CountingPage> bPage = page(QStringLiteral("/b"));

        // Swaps /b for /c at the same depth: /b is disposed and its push completes with no value,
        // while /a below it is not touched.
        navigator->pushReplacement(QStringLiteral("/c"));
        QCOMPARE(navigator->depth(), 3);
        QCOMPARE(navigator->topRouteName(), QStringLiteral("/c"));
        QCOMPARE(bPage->disposed, 1);
        QTRY_VERIFY(b->done);
        QVERIFY(!b->value.has_value());
        QTRY_VERIFY(bPage.isNull());
        QVERIFY(!a->done);

        // A fixed dialog on top shows that pushAndRemoveAll clears overlays as well as pages.
        track(navigator->showDialog(dialogContent(), false));
        QSignalSpy changed(navigator.get(), &Navigator::stackChanged);
        // Removes root, /a, /c and the dialog and leaves only /d, with a single stackChanged for
        // the whole change.
        navigator->pushAndRemoveAll(QStringLiteral("/d"));
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topRouteName(), QStringLiteral("/d"));
        QVERIFY(!navigator->canPop());
        // As the only route, /d cannot pop, so its back button is hidden.
        QVERIFY(!page(QStringLiteral("/d"))->backButton()->isVisible());
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY(a->done);
        QVERIFY(!a->value.has_value());

        navigator->pop(); // the last route stays
        QCOMPARE(navigator->depth(), 1);
    }

    void popToFirstRemovesEverythingAboveTheFirstRoute()
    {
        auto a = track(navigator->push(QStringLiteral("/a")));
        auto dialog = track(navigator->showDialog(dialogContent(), false));
        auto b = track(navigator->push(QStringLiteral("/b")));
        auto sheet = track(navigator->showBottomSheet(dialogContent(QStringLiteral("sheet")), false));
        // QPointers so the deletion of both pages can be awaited after popToFirst.
        QPointer<CountingPage> aPage = page(QStringLiteral("/a"));
        QPointer<CountingPage> bPage = page(QStringLiteral("/b"));
        QSignalSpy changed(navigator.get(), &Navigator::stackChanged);

        // Removes four routes of mixed kinds at once, and stackChanged fires once rather than once
        // per route.
        navigator->popToFirst();
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topRouteName(), QStringLiteral("/root"));
        QVERIFY(page(QStringLiteral("/root"))->isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(aPage->disposed, 1);
        QCOMPARE(bPage->disposed, 1);
        // Each removed route, whether page, dialog or sheet, completes with no value.
        for (const auto &outcome : {a, dialog, b, sheet}) {
            QTRY_VERIFY(outcome->done);
            QVERIFY(!outcome->value.has_value());
        }
        QTRY_VERIFY(aPage.isNull() && bPage.isNull());

        navigator->popToFirst(); // nothing above the first route: nothing happens
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(changed.count(), 1);
    }

    // Two looks: small corners with no growth, and round corners that grow in over 150 ms.
    void dialogLook_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("growMs");
        QTest::newRow("plain") << 4 << 0;
        QTest::newRow("round, growing") << 20 << 150;
    }

    void dialogLook()
    {
        QFETCH(int, radius);
        QFETCH(int, growMs);
        auto content = dialogContent();
        QPointer<QLineEdit> first = content->findChild<QLineEdit *>(QStringLiteral("first"));
        // The third argument sets the card's corner radius and its growth time, given by
        // designated initializers.
        track(navigator->showDialog(std::move(content), false, {.radius = radius, .growMs = growMs}));
        QWidget *card = navigator->top()->parentWidget();
        // The card carries a graphics effect only while it grows, so there is one only when growMs
        // is above 0.
        QCOMPARE(bool(card->graphicsEffect()), growMs > 0);
        first->setFocus();
        // While it grows the card is live: it has the focus and takes typing at once.
        QTRY_COMPARE(QApplication::focusWidget(), first.data());
        QTest::keyClicks(first, QStringLiteral("ok"));
        QCOMPARE(first->text(), QStringLiteral("ok"));
        // The effect is removed once growth ends, so the screenshot below sees the card as it
        // finally looks.
        QTRY_VERIFY(!card->graphicsEffect());

        // A corner pixel is outside a wide rounding, inside a narrow one.
        const QImage shot = navigator->grab().toImage();
        // Two pixels in from the card's top-left corner. The test expects the card's white there
        // only for radii below 8, so radius 4 gives white and radius 20 does not.
        const QPoint corner = card->geometry().topLeft() + QPoint(2, 2);
        const QColor pixel = shot.pixelColor(corner);
        QCOMPARE(pixel == QColor(Qt::white), radius < 8);
    }

    // One row for each way the factory in init fails: it throws, or it returns nullptr.
    void routesThatCannotBeBuiltLeaveTheStack_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("factory throws") << QStringLiteral("/broken");
        QTest::newRow("factory builds nothing") << QStringLiteral("/empty");
    }

    void routesThatCannotBeBuiltLeaveTheStack()
    {
        QFETCH(QString, route);
        // Each failed build logs a warning that names the route. ignoreMessage hides the warning,
        // and the test fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("route %1").arg(route)));
        auto outcome = track(navigator->push(route));
        // Completes at once with no value, without waiting for the event loop.
        QVERIFY(outcome->done);
        QVERIFY(!outcome->value.has_value());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("route %1").arg(route)));
        navigator->pushReplacement(route);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("route %1").arg(route)));
        // When the new route cannot be built, neither replacement nor clearing happens, so "/root"
        // is still the only route.
        navigator->pushAndRemoveAll(route);
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topRouteName(), QStringLiteral("/root"));
    }

    void routeDeletedFromOutsideLeavesTheStack()
    {
        auto outcome = track(navigator->showDialog(dialogContent(), false));
        // Deleting the top widget directly still drops its route, makes the root page the top
        // again and completes the outcome with no value.
        delete navigator->top();
        QCOMPARE(navigator->depth(), 1);
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->value.has_value());
        QCOMPARE(navigator->top(), page(QStringLiteral("/root")));
    }

    // An answer that comes late closes its own route only: covered by another route it closes nothing, and
    // the first route and widgets outside any navigator are never closed.
    void popIfTopClosesOnlyTheRouteOnTop()
    {
        auto below = track(navigator->showDialog(dialogContent(QStringLiteral("below")), false));
        QPointer<QWidget> belowContent = navigator->top();
        auto above = track(navigator->showBottomSheet(dialogContent(QStringLiteral("above")), false));
        QWidget *aboveContent = navigator->top();

        // ifTop gives the widget's navigator only when that widget is the top route; the covered
        // dialog gets none, and popIfTop then does nothing.
        QVERIFY(!Navigator::ifTop(belowContent));
        QVERIFY(!Navigator::popIfTop(belowContent, 1));
        QCOMPARE(navigator->depth(), 3);
        QCOMPARE(navigator->top(), aboveContent);

        QCOMPARE(Navigator::ifTop(aboveContent), navigator.get());
        // Now that it is on top, popIfTop closes the sheet with 2, and the dialog under it stays
        // open.
        QVERIFY(Navigator::popIfTop(aboveContent, 2));
        QTRY_VERIFY(above->done);
        QCOMPARE(std::any_cast<int>(above->value), 2);
        QVERIFY(!below->done);

        QVERIFY(Navigator::popIfTop(belowContent, 1));
        QTRY_VERIFY(below->done);
        QCOMPARE(std::any_cast<int>(below->value), 1);
        QTRY_VERIFY(belowContent.isNull());

        // The first route, a widget outside any navigator and nullptr are all refused, and the
        // depth stays at 1.
        QVERIFY(!Navigator::popIfTop(navigator->top()));
        QWidget loose;
        QVERIFY(!Navigator::popIfTop(&loose));
        QVERIFY(!Navigator::popIfTop(nullptr));
        QCOMPARE(navigator->depth(), 1);
    }

    void dialogFrameClosesWithItsCloseIcon_data()
    {
        // The frame closes the same way whether the icon is clicked or Escape is pressed in its
        // field.
        QTest::addColumn<bool>("escape");
        QTest::newRow("click on the icon") << false;
        QTest::newRow("Escape in its field") << true;
    }

    // A frame that a click outside does not close still closes by its icon, and Escape presses the icon.
    void dialogFrameClosesWithItsCloseIcon()
    {
        QFETCH(bool, escape);
        // The frame is built directly and handed to showDialog as content. The test checks that
        // its title is shown in the label and is also used as its accessible name.
        auto frame = std::make_unique<DialogFrame>(QStringLiteral("frame"), QStringLiteral("Pick one"),
                                                   DialogFrame::Look{});
        auto *field = new QLineEdit(frame.get());
        frame->content()->addWidget(field);
        // Either the icon's click or Escape completes the dialog with "closed".
        QAbstractButton *close = frame->addCloseButton(nullptr, QStringLiteral("closed"));
        QCOMPARE(frame->titleLabel()->text(), QStringLiteral("Pick one"));
        QCOMPARE(frame->accessibleName(), QStringLiteral("Pick one"));
        auto outcome = track(navigator->showDialog(std::move(frame), false));

        QWidget *overlay = navigator->top()->parentWidget()->parentWidget();
        // The frame is shown as fixed, so a barrier click leaves the depth at 2.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, barrierPoint(navigator.get()));
        QCOMPARE(navigator->depth(), 2);
        if (escape) {
            field->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QCOMPARE(navigator->depth(), 1);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(std::any_cast<QString>(outcome->value), QStringLiteral("closed"));
    }

    // While a frame loads, its accept actions take no click, so nothing is sent twice; its dismiss actions
    // stay, and an action added meanwhile starts taken away too.
    void dialogFrameLoadingTakesAwayItsAcceptActions()
    {
        auto frame = std::make_unique<DialogFrame>(QStringLiteral("frame"), QStringLiteral("Confirm"),
                                                   DialogFrame::Look{});
        // Added without a role, OK counts as an accept action and is disabled while loading;
        // Cancel is given the dismiss role.
        QPushButton *ok = frame->addAction(QStringLiteral("OK"), QStringLiteral("ok"));
        QPushButton *cancel = frame->addAction(QStringLiteral("Cancel"), QStringLiteral("cancel"),
                                               DialogFrame::Role::dismiss);
        QCOMPARE(ok->accessibleName(), QStringLiteral("OK"));
        DialogFrame *shown = frame.get();
        int taps = 0;
        connect(ok, &QPushButton::clicked, this, [&taps] { ++taps; });
        // Cancel closes the frame itself with "cancelled". Using the frame as the context object
        // ends the connection when the frame goes.
        connect(cancel, &QPushButton::clicked, shown, [shown] { shown->close(QStringLiteral("cancelled")); });
        auto outcome = track(navigator->showDialog(std::move(frame), false));

        shown->showLoading(true);
        QVERIFY(shown->loading());
        // A click on a disabled button is swallowed, so taps stays at 0.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(taps, 0);
        // An action added while loading starts disabled and is enabled when loading ends.
        QPushButton *late = shown->addAction(QStringLiteral("Again"), QStringLiteral("again"));
        QVERIFY(!late->isEnabled());

        shown->showLoading(false);
        QVERIFY(late->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(taps, 1);

        shown->showLoading(true);
        // Dismiss actions stay enabled while loading, so Cancel still closes the frame.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(std::any_cast<QString>(outcome->value), QStringLiteral("cancelled"));
    }

    void navigatorGoneCompletesWaitingPushes()
    {
        // A page and a sheet are left waiting when the navigator is destroyed.
        auto page = track(navigator->push(QStringLiteral("/a")));
        auto sheet = track(navigator->showBottomSheet(dialogContent(), false));
        navigator.reset();
        // At once: the event loop may never run again.
        QVERIFY(page->done);
        QVERIFY(sheet->done);
        QVERIFY(!page->value.has_value());
    }
};

// Creates the QApplication that widget tests need and runs the test class.
QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
