// The online-order list against the real backend: the empty list, the status drop-down, the date filter and
// accepting a card of a filtered list, driven with real clicks and keys.
#include "list_faults.h"
#include "screen_fixture.h"

#include "await_outcome.h"
#include "await_task.h"
#include "blocs/online_order/online_order_cubit.h"
#include "pages/home.h"
#include "pages/online_order_list.h"
#include "server.h"
#include "services/order_services.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

namespace {

Json line(const char *name, qint64 price, qint64 quantity, const char *status = "pending")
{
    return Json{{"productName", name}, {"productPrice", price}, {"quantity", quantity}, {"status", status}};
}

} // namespace

class TstOnlineOrderList : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    OnlineOrderList *page() const { return f->navigator->findChild<OnlineOrderList *>(); }

    // Writes the order straight into the server's database through vserver::addOnlineOrder, under
    // the fixture server's email and without any HTTP request, and returns the id the server
    // stored it under; tests compare that id with request paths and with the records they read
    // back.
    QString add(const char *consumer, const char *createdAt, Json items)
    {
        const Json order{{"consumer", consumer}, {"createdAt", createdAt}, {"items", std::move(items)}};
        return QString::fromStdString(vserver::addOnlineOrder(
            f->server->databasePath().toStdString(), f->server->email().toStdString(), order.dump()));
    }

    // Pushes the list route and waits up to 15 s for loading to end. A timeout only warns, so the
    // caller's own checks are the ones that fail. If no page is found, it skips the wait and
    // returns null.
    OnlineOrderList *open()
    {
        f->push(QStringLiteral("/onlineorder_list"));
        OnlineOrderList *list = page();
        if (list && !QTest::qWaitFor([list] { return !list->isLoading(); }, 15000))
            qWarning("the online orders did not load");
        return list;
    }

    // Steps the drop-down with the arrow keys, as a user would, until it shows the status.
    void choose(const QString &status)
    {
        // The keys go to the combo box itself, so each step changes the selection the way a user's
        // key press would, including every status passed on the way.
        QComboBox *box = page()->statusBox();
        box->setFocus();
        const int target = OnlineOrderList::statusChoices.indexOf(status);
        // Moves one entry per key press, down while the current index is below the target and up
        // while it is above. The loop ends once the box shows the status's position in
        // statusChoices.
        while (box->currentIndex() != target)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        // Only the last step is awaited; the list must have finished loading before the caller
        // reads the shown orders.
        QTRY_VERIFY(!page()->isLoading());
    }

    // Picks a date the way a user would: a click opens the picker, and Return confirms the date on
    // the calendar.
    void pick(CustomDatePicker *box, QDate date)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->isPickerOpen());
        // Each picker must open on today's date, so a pick is always a change from a known
        // starting value.
        QCOMPARE(box->calendar()->selectedDate(), QDate::currentDate());
        box->calendar()->setSelectedDate(date);
        // Return is sent to the calendar's internal item view, where keyboard input is handled,
        // and not to the picker widget.
        QTest::keyClick(box->calendar()->findChild<QAbstractItemView *>(), Qt::Key_Return);
        QTRY_VERIFY(!box->isPickerOpen());
    }

    // Lists the consumer names of the orders the page currently shows, in the page's order. A
    // missing consumer becomes an empty string, so it still takes a place in the comparison.
    QStringList consumersShown() const
    {
        QStringList out;
        for (const OnlineOrder &o : page()->shownOrders())
            out << o.consumer.value_or(QString());
        return out;
    }

    // Counts cards by probing card(0), card(1) and so on until one is null. This relies on the
    // card indexes being contiguous from zero.
    int cardCount() const
    {
        int n = 0;
        while (page()->card(n))
            ++n;
        return n;
    }

    // Finds every CustomButton with this object name anywhere under the page, across all cards, so
    // the size is the number of cards that offer the button.
    QList<CustomButton *> buttons(const char *name) const
    {
        return page()->findChildren<CustomButton *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    // Each test gets a new ScreenFixture that knows the two routes it may push; cleanup destroys
    // it, so no fixture object is shared between tests.
    void init()
    {
        f = std::make_unique<ScreenFixture>(
            QStringList{QStringLiteral("/onlineorder_list"), QStringLiteral("/home")});
    }
    void cleanup() { f.reset(); }

    void withNoOrdersTheFilterRowAndNoDataFoundShow()
    {
        OnlineOrderList *list = open();
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("Order Lists"));
        // Opening the page must make exactly one request, the list of orders.
        QCOMPARE(f->lines(), QStringList{"GET /api/v1/myorders"});
        QVERIFY(list->statusBox()->isVisible());
        QCOMPARE(list->statusBox()->currentText(), QStringLiteral("ALL"));
        QVERIFY(list->startBox()->isVisible());
        // With no date picked, the start field shows only its placeholder.
        QCOMPARE(list->startBox()->textField()->lineEdit()->placeholderText(), QStringLiteral("Start date"));
        auto *empty = list->findChild<QLabel *>(QStringLiteral("noOrders"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No data found!"));
        // An empty reply draws no cards at all, only the "No data found!" label.
        QCOMPARE(cardCount(), 0);
    }

    void theHomeMenuOffersTheList()
    {
        f->push(QStringLiteral("/home"));
        // The route is pushed before this lookup, so the top page must be the home page.
        auto *home = qobject_cast<HomePage *>(f->navigator->topPage());
        QVERIFY(home);
        // Waits up to 15 s for the home cubit to reach its rendered state before it opens the
        // drawer.
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<HomeRender>(home->cubit()->state()), 15000);
        home->openDrawer();
        QTest::mouseClick(home->drawer()->entry(QStringLiteral("Online Orders")), Qt::LeftButton);
        QTRY_COMPARE(f->navigator->topRouteName(), QStringLiteral("/onlineorder_list"));
        QVERIFY(page());
    }

    // The five orders sit one minute either side of midnight at the edges of the picked range, so
    // the test shows which edges are kept and which are dropped.
    void theDatesPickedAreBothIncluded()
    {
        add("Ninth", "2026-03-09T23:59:00", Json::array({line("Tea", 145, 1)}));
        add("Tenth", "2026-03-10T00:01:00", Json::array({line("Rice", 120, 1, "delivered")}));
        add("Eleventh", "2026-03-11T12:00:00", Json::array({line("Dal", 165, 2, "completed")}));
        add("Twelfth", "2026-03-12T23:30:00", Json::array({line("Oil", 180, 1)}));
        add("Thirteenth", "2026-03-13T00:00:00", Json::array({line("Milk", 28, 3)}));
        OnlineOrderList *list = open();
        // The newest first.
        QCOMPARE(consumersShown(), (QStringList{"Thirteenth", "Twelfth", "Eleventh", "Tenth", "Ninth"}));
        QCOMPARE(cardCount(), 5);

        pick(list->startBox(), QDate(2026, 3, 10));
        // One date alone filters nothing.
        QCOMPARE(cardCount(), 5);
        pick(list->endBox(), QDate(2026, 3, 12));
        QCOMPARE(list->startBox()->textField()->text(), QStringLiteral("2026-03-09"));
        QCOMPARE(list->endBox()->textField()->text(), QStringLiteral("2026-03-13"));
        QCOMPARE(consumersShown(), (QStringList{"Twelfth", "Eleventh", "Tenth"}));
        QCOMPARE(cardCount(), 3);
        // card(1) is the middle of the three shown cards: the order with two units at 165 each, so
        // its total is 165 × 2 = 330.
        auto *total = list->card(1)->findChild<QLabel *>(QStringLiteral("orderTotal"));
        QCOMPARE(total->text(), QStringLiteral("Total price: ₹330"));
        // The date label shows only the date part of createdAt; the time is left out.
        QCOMPARE(list->card(1)->findChild<QLabel *>(QStringLiteral("orderDate"))->text(),
                 QStringLiteral("2026-03-11"));
        // Under "ALL" no card offers accept, even though some of the shown orders are pending.
        QVERIFY(buttons("acceptButton").isEmpty());
    }

    // The first order has a pending line followed by a confirmed line. It must appear under
    // PENDING and must not appear under CONFIRMED, which shows that only the first line decides an
    // order's status.
    void theStatusFollowsTheFirstLineAndPendingHidesTheDates()
    {
        add("FirstPending", "2026-03-10T10:00:00",
            Json::array({line("Tea", 145, 1), line("Rice", 120, 1, "confirmed")}));
        add("Delivered", "2026-03-11T10:00:00", Json::array({line("Dal", 165, 1, "delivered")}));
        add("OnTheWay", "2026-03-12T10:00:00", Json::array({line("Oil", 180, 1, "on the way")}));
        OnlineOrderList *list = open();

        choose(QStringLiteral("PENDING"));
        QCOMPARE(consumersShown(), QStringList{"FirstPending"});
        QVERIFY(!list->startBox()->isVisible());
        // There is one accept button and one reject button, one pair for the one pending card.
        QCOMPARE(buttons("acceptButton").size(), 1);
        QCOMPARE(buttons("rejectButton").size(), 1);

        choose(QStringLiteral("CONFIRMED"));
        QVERIFY(consumersShown().isEmpty());
        QVERIFY(list->findChild<QLabel *>(QStringLiteral("noOrders"))->isVisible());
        QVERIFY(!list->startBox()->isVisible());

        choose(QStringLiteral("ON THE WAY"));
        QCOMPARE(consumersShown(), QStringList{"OnTheWay"});
        choose(QStringLiteral("DELIVERED"));
        QCOMPARE(consumersShown(), QStringList{"Delivered"});
        QVERIFY(list->startBox()->isVisible());
        QVERIFY(buttons("acceptButton").isEmpty());
        QCOMPARE(cardCount(), 1);

        // Back to "ALL" loads again.
        f->server->proxy().clearRequests();
        choose(QStringLiteral("ALL"));
        QCOMPARE(f->lines(), QStringList{"GET /api/v1/myorders"});
        QCOMPARE(cardCount(), 3);
    }

    void acceptingTheSecondCardRemovesExactlyThatOrder()
    {
        add("Asha", "2026-03-10T10:00:00", Json::array({line("Tea", 145, 1)}));
        const QString ravi = add("Ravi", "2026-03-11T10:00:00",
                                 Json::array({line("Rice", 120, 2), line("Dal", 165, 1)}));
        add("Done", "2026-03-11T11:00:00", Json::array({line("Milk", 28, 1, "delivered")}));
        add("Meena", "2026-03-12T10:00:00", Json::array({line("Oil", 180, 1)}));
        OnlineOrderList *list = open();
        choose(QStringLiteral("PENDING"));
        QCOMPARE(consumersShown(), (QStringList{"Meena", "Ravi", "Asha"}));
        f->server->proxy().clearRequests();

        auto *accept = list->card(1)->findChild<CustomButton *>(QStringLiteral("acceptButton"));
        // The click lands at the centre of buttonRect(), the button's drawn area, which need not
        // be the centre of the widget.
        QTest::mouseClick(accept, Qt::LeftButton, {}, accept->buttonRect().center());
        QTRY_VERIFY(!list->isLoading());
        // Accepting sends exactly one request, the accept call for that order's id; no reload of
        // the list follows.
        QCOMPARE(f->lines(), QStringList{"GET /api/v1/myorders/acceptall/" + ravi});
        QCOMPARE(consumersShown(), (QStringList{"Meena", "Asha"}));
        // The page's full list drops from four orders to three, and the accepted order is the one
        // removed, not just hidden by the filter.
        QCOMPARE(list->allOrders().size(), 3);
        for (const OnlineOrder &o : list->allOrders())
            QVERIFY(o.id != ravi);
        // The grid was drawn afresh: two cards, none of them Ravi's.
        QCOMPARE(cardCount(), 2);
        // The orderId label's tooltip is checked because the id appears there, not in the card's
        // visible text.
        QVERIFY(!list->card(1)->findChild<QLabel *>(QStringLiteral("orderId"))->toolTip().contains(ravi));

        // The order is read back through the service, separately from the page, to confirm that
        // both of its lines were confirmed on the server.
        const QList<OnlineOrder> stored = awaitOk(OrderServices::shared().orderHistory());
        for (const OnlineOrder &o : stored)
            if (o.id == ravi)
                for (const Items &i : *o.items)
                    QCOMPARE(i.status, std::optional<QString>("confirmed"));
    }

    // A failed load says why with "Retry", never a spinner without end; once the server answers again a click
    // on "Retry" brings the orders.
    void aFailedLoadOffersRetry_data() { addFaultRows(); }
    // Uses push rather than open(), because open() waits for loading to finish and the failure
    // must be observed as it happens.
    void aFailedLoadOffersRetry()
    {
        add("Asha", "2026-03-10T10:00:00", Json::array({line("Tea", 145, 1)}));
        QFETCH(int, fault);
        // Only the list request is made to fail, for this one route.
        f->server->proxy().on("GET", "/api/v1/myorders", faultReply(Fault(fault)));
        f->push(QStringLiteral("/onlineorder_list"));
        OnlineOrderList *list = page();
        QVERIFY(list);
        QVERIFY(waitForFailure(list->listArea(), faultText(Fault(fault))));
        QVERIFY(!list->isLoading());
        // Resetting the proxy lets the real backend answer again, so Retry can succeed.
        f->server->proxy().reset();
        QVERIFY(clickRetry(list->listArea()));
        QTRY_VERIFY(list->listArea()->showsList());
        QCOMPARE(consumersShown(), QStringList{"Asha"});
        QCOMPARE(cardCount(), 1);
    }

    // Another till settled the order first: the backend's 409 message shows with "Retry", which loads the
    // orders as they now stand.
    void anOrderSettledElsewhereCanReload()
    {
        const QString asha = add("Asha", "2026-03-10T10:00:00", Json::array({line("Tea", 145, 1)}));
        add("Ravi", "2026-03-11T10:00:00", Json::array({line("Rice", 120, 2)}));
        OnlineOrderList *list = open();
        choose(QStringLiteral("PENDING"));
        QCOMPARE(consumersShown(), (QStringList{"Ravi", "Asha"}));
        // The order is accepted directly through the service, behind the page's back, so the
        // page's card for it is now stale.
        awaitOk(OrderStatus::shared().orderAcceptAll(asha));
        f->server->proxy().clearRequests();

        // card(1) is the older order, the one just accepted elsewhere, because the list shows the
        // newest first.
        auto *accept = list->card(1)->findChild<CustomButton *>(QStringLiteral("acceptButton"));
        QTest::mouseClick(accept, Qt::LeftButton, {}, accept->buttonRect().center());
        // The failure shows the backend's message for an order that has nothing left pending, and
        // the spinner does not stay up.
        QVERIFY(waitForFailure(list->listArea(), QStringLiteral("This order has nothing pending")));
        QVERIFY(!list->isLoading());
        QCOMPARE(f->lines(), QStringList{"GET /api/v1/myorders/acceptall/" + asha});
        QVERIFY(clickRetry(list->listArea()));
        QTRY_VERIFY(list->listArea()->showsList());
        // Retry adds exactly one list request after the refused accept call.
        QCOMPARE(f->lines(), (QStringList{"GET /api/v1/myorders/acceptall/" + asha, "GET /api/v1/myorders"}));
        // The orders as the server now holds them: Asha's was confirmed by the other till.
        QCOMPARE(list->allOrders().size(), 2);
        for (const OnlineOrder &o : list->allOrders())
            if (o.id == asha)
                QCOMPARE(o.items->first().status, std::optional<QString>("confirmed"));
        QCOMPARE(cardCount(), 2);
    }
};

VANTREL_TEST_MAIN(TstOnlineOrderList)
#include "tst_online_order_list.moc"
