// The expense list against the real backend: cards newest first, two to a row, with their day, time and
// amount; the form opened from the add button and from a card's menu reloads the list however it closes;
// edit and delete behind the PIN guard; a failed delete followed by the reloaded list.
#include "expense_screens.h"
#include "list_faults.h"

#include "blocs/expense/expense_cubit.h"
#include "pages/create_expense.h"
#include "pages/expense.h"
#include "services/detach.h"
#include "services/set_or_change_pin.h"
#include "widgets/custom_drop_down.h"
#include "widgets/custom_text_field.h"
#include "widgets/expense_card_horizontal.h"
#include "widgets/pin_code_field.h"

#include <QApplication>

namespace {

const QString listRead = QStringLiteral("GET /api/v1/expense/all");

} // namespace

class TstExpenseList : public QObject {
    Q_OBJECT

    std::unique_ptr<PartyFixture> f;

    ExpensePage *page() const { return f->navigator->findChild<ExpensePage *>(); }

    ExpensePage *openList()
    {
        f->push(QStringLiteral("/expense"), {});
        ExpensePage *list = page();
        if (list && !QTest::qWaitFor([list] { return !list->showsProgress(); }, 10000))
            qWarning("the expenses did not load");
        return list;
    }

    QStringList headers() const
    {
        QStringList out;
        for (ExpenseCardHorizontal *card : page()->cards())
            out << card->headerText();
        return out;
    }

    ExpenseCardHorizontal *card(const QString &header) const
    {
        for (ExpenseCardHorizontal *c : page()->cards())
            if (c->headerText() == header)
                return c;
        return nullptr;
    }

    void pick(ExpenseCardHorizontal *target, const QString &entry)
    {
        QVERIFY(target);
        QTest::mouseClick(target->menuButton(), Qt::LeftButton);
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        auto *button = menu->findChild<QAbstractButton *>(QStringLiteral("menu:") + entry);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void enterPin(const QString &pin)
    {
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = f->navigator->findChild<QWidget *>(QStringLiteral("pinDialog"))));
        auto *field = dialog->findChild<PinCodeField *>(QStringLiteral("pinField"));
        field->setFocus();
        QTest::keyClicks(field, pin);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("verifyButton")),
                          Qt::LeftButton);
    }

    // No card of an earlier build is left behind once the list has redrawn.
    void noStaleCards() const
    {
        QTRY_COMPARE(page()->findChildren<ExpenseCardHorizontal *>().size(), page()->cards().size());
    }

private Q_SLOTS:

    void init() { f = std::make_unique<PartyFixture>(expenseScreens()); }

    void cleanup() { f.reset(); }

    void newestFirstTwoToARow()
    {
        storeExpense(QStringLiteral("Milk"), QStringLiteral("1234.5"),
                     QStringLiteral("2024-03-01T09:05:00.000"));
        storeExpense(QStringLiteral("Rent"), QStringLiteral("80"), QStringLiteral("2024-03-03T17:08:00.000"),
                     std::nullopt, QStringLiteral("Bank Transfer"));
        storeExpense(QStringLiteral("Gas"), QStringLiteral("500.00"),
                     QStringLiteral("2024-03-02T00:30:00.000"));
        f->server->proxy().clearRequests();
        ExpensePage *list = openList();
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("Expense"));
        QCOMPARE(f->lines(), QStringList{listRead});
        QCOMPARE(headers(), (QStringList{"Rent", "Gas", "Milk"}));
        const QList<ExpenseCardHorizontal *> cards = list->cards();
        QCOMPARE(cards[0]->y(), cards[1]->y());
        QVERIFY(cards[0]->x() < cards[1]->x());
        QCOMPARE(cards[2]->x(), cards[0]->x());
        QVERIFY(cards[2]->y() >= cards[0]->y() + ExpensePage::cellHeight);
        QCOMPARE(cards[0]->height(), ExpensePage::cellHeight);

        QCOMPARE(cards[0]->dateText(), QStringLiteral("Date : 03-03-2024"));
        QCOMPARE(cards[0]->timeText(), QStringLiteral("Time : 5:08 PM"));
        QCOMPARE(cards[0]->amountText(), QStringLiteral(" ₹80.0"));
        QCOMPARE(cards[0]->paymentText(), QStringLiteral("Payment Method : Bank Transfer"));
        QCOMPARE(cards[0]->descriptionText(), QStringLiteral("null"));
        QCOMPARE(cards[1]->timeText(), QStringLiteral("Time : 12:30 AM"));
        QCOMPARE(cards[1]->amountText(), QStringLiteral(" ₹500.0"));
        QCOMPARE(cards[2]->dateText(), QStringLiteral("Date : 01-03-2024"));
        QCOMPARE(cards[2]->timeText(), QStringLiteral("Time : 9:05 AM"));
        QCOMPARE(cards[2]->amountText(), QStringLiteral(" ₹1234.5"));
        QCOMPARE(cards[2]->descriptionText(), QStringLiteral("Weekly"));
    }

    // A stored time with a zone shows day and time of the same local moment (this run is on UTC+05:30).
    void aZonedTimeShowsOneLocalMoment()
    {
        f->server->proxy().on("GET", "/api/v1/expense/all",
                              ScriptedReply::json(200,
                                                  R"({"allExpense":[{"_id":"e1","header":"Tea","amount":20,)"
                                                  R"("date":"2024-03-01T20:00:00.000Z"}]})"));
        ExpensePage *list = openList();
        QCOMPARE(list->cards().size(), 1);
        QCOMPARE(list->cards()[0]->dateText(), QStringLiteral("Date : 02-03-2024"));
        QCOMPARE(list->cards()[0]->timeText(), QStringLiteral("Time : 1:30 AM"));
        QCOMPARE(list->cards()[0]->paymentText(), QStringLiteral("Payment Method : null"));
    }

    void anEmptyListAndARefusedFetch()
    {
        ExpensePage *list = openList();
        QVERIFY(std::holds_alternative<ExpenseListRender>(list->cubit()->state()));
        QVERIFY(list->cards().isEmpty());
        f->server->proxy().on("GET", "/api/v1/expense/all",
                              ScriptedReply::json(500, R"({"message":"Database busy"})"));
        detach(list->cubit()->getExpense(), "reloading");
        QTRY_COMPARE(f->backendMessages, QStringList{"Database busy"});
        QVERIFY(waitForFailure(list->listArea(), QStringLiteral("Failed to get expenses")));
        QCOMPARE(list->listArea()->failureText(), QStringLiteral("Failed to get expenses\nDatabase busy"));
        const auto *error = std::get_if<ExpenseError>(&list->cubit()->state());
        QVERIFY(error);
        QCOMPARE(error->message, ExpenseCubit::fetchFailed);
    }

    // A load that fails ends in its message with "Retry", never a spinner without end; once the server
    // answers again, a click on "Retry" brings the list.
    void aFailedLoadOffersRetry_data() { addFaultRows(); }
    void aFailedLoadOffersRetry()
    {
        QFETCH(int, fault);
        storeExpense(QStringLiteral("Milk"), QStringLiteral("30"), QStringLiteral("2024-03-01T09:05:00.000"));
        f->server->proxy().on("GET", "/api/v1/expense/all", faultReply(Fault(fault)));
        f->push(QStringLiteral("/expense"), {});
        ExpensePage *list = page();
        QVERIFY(list);
        QVERIFY(waitForFailure(list->listArea(), ExpenseCubit::fetchFailed));
        QVERIFY(waitForFailure(list->listArea(), faultText(Fault(fault))));
        QVERIFY(!list->showsProgress());
        QVERIFY(list->cards().isEmpty());
        f->server->proxy().reset();
        QVERIFY(clickRetry(list->listArea()));
        QTRY_VERIFY(list->listArea()->showsList());
        QCOMPARE(headers(), QStringList{"Milk"});
        QCOMPARE(f->lines(), QStringList{listRead});
    }

    // The add button opens an empty form; its back arrow reloads the list, and so does a save.
    void theFormReloadsHoweverItCloses()
    {
        ExpensePage *list = openList();
        f->server->proxy().clearRequests();
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto *form = qobject_cast<CreateExpensePage *>(f->navigator->top());
        QVERIFY(form);
        QVERIFY(!form->id());
        QTest::mouseClick(form->backButton(), Qt::LeftButton);
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        letClosedRoutesAnswer();
        QTRY_COMPARE(f->lines(), QStringList{listRead});
        QTRY_VERIFY(!list->showsProgress());

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        form = qobject_cast<CreateExpensePage *>(f->navigator->top());
        QTest::keyClicks(form->headerField()->lineEdit(), QStringLiteral("Sugar"));
        QTest::keyClicks(form->amountField()->lineEdit(), QStringLiteral("45"));
        form->paymentField()->comboBox()->setFocus();
        QTest::keyClick(form->paymentField()->comboBox(), Qt::Key_Down);
        PartyFixture::tap(form->saveButton());
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QTRY_COMPARE(f->lines(), (QStringList{listRead, "POST /api/v1/add/expense", listRead}));
        QTRY_COMPARE(headers(), QStringList{"Sugar"});
        QCOMPARE(list->cards()[0]->amountText(), QStringLiteral(" ₹45.0"));
        noStaleCards();
    }

    // Edit opens the form of the card's expense; going back reloads.
    void editFromTheMenu()
    {
        const QString id = storeExpense(QStringLiteral("Milk"), QStringLiteral("30"),
                                        QStringLiteral("2024-03-01T09:05:00.000"));
        ExpensePage *list = openList();
        f->server->proxy().clearRequests();
        pick(card(QStringLiteral("Milk")), QStringLiteral("Edit"));
        QTRY_VERIFY(qobject_cast<CreateExpensePage *>(f->navigator->top()));
        auto *form = qobject_cast<CreateExpensePage *>(f->navigator->top());
        QCOMPARE(form->id(), std::optional(id));
        QTRY_COMPARE(form->amountField()->text(), QStringLiteral("30"));
        QTest::mouseClick(form->backButton(), Qt::LeftButton);
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QTRY_COMPARE(f->lines(),
                     (QStringList{"GET /api/v1/pinstatus", "GET /api/v1/expense/" + id, listRead}));
    }

    void deleteFromTheMenu()
    {
        storeExpense(QStringLiteral("Milk"), QStringLiteral("30"), QStringLiteral("2024-03-01T09:05:00.000"));
        const QString gas = storeExpense(QStringLiteral("Gas"), QStringLiteral("900"),
                                         QStringLiteral("2024-03-02T09:05:00.000"));
        QVERIFY(openList());
        f->server->proxy().clearRequests();
        pick(card(QStringLiteral("Gas")), QStringLiteral("Delete"));
        QTRY_COMPARE(f->lines(),
                     (QStringList{"GET /api/v1/pinstatus", "DELETE /api/v1/del/expense/" + gas, listRead}));
        QTRY_COMPARE(headers(), QStringList{"Milk"});
        noStaleCards();
        QCOMPARE(
            awaitTask(ApiV1Service::getRequest(QStringLiteral("/expense/all"))).body["allExpense"].size(),
            std::size_t(1));
    }

    // With the PIN lock on a wrong PIN does nothing; the right one lets the action run.
    void theMenuAsksForThePin()
    {
        const QString milk = storeExpense(QStringLiteral("Milk"), QStringLiteral("30"),
                                          QStringLiteral("2024-03-01T09:05:00.000"));
        QVERIFY(awaitTask(PinService::shared().setPin(482913)));
        ExpensePage *list = openList();
        f->server->proxy().clearRequests();
        pick(card(QStringLiteral("Milk")), QStringLiteral("Delete"));
        enterPin(QStringLiteral("111111"));
        QTRY_COMPARE(f->snack(), QStringLiteral("Incorrect pin"));
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QCOMPARE(f->lines(), (QStringList{"GET /api/v1/pinstatus", "POST /api/v1/verifypin"}));
        QCOMPARE(
            awaitTask(ApiV1Service::getRequest(QStringLiteral("/expense/all"))).body["allExpense"].size(),
            std::size_t(1));

        pick(card(QStringLiteral("Milk")), QStringLiteral("Edit"));
        enterPin(QStringLiteral("111111"));
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QVERIFY(!f->navigator->findChild<CreateExpensePage *>());
        letClosedRoutesAnswer();

        f->server->proxy().clearRequests();
        pick(card(QStringLiteral("Milk")), QStringLiteral("Delete"));
        enterPin(QStringLiteral("482913"));
        QTRY_COMPARE(f->lines(), (QStringList{"GET /api/v1/pinstatus", "POST /api/v1/verifypin",
                                              "DELETE /api/v1/del/expense/" + milk, listRead}));
        QTRY_VERIFY(list->cards().isEmpty());
    }

    // A failed delete shows the failure and the list comes back as the backend holds it.
    void aFailedDeleteReloads()
    {
        const QString milk = storeExpense(QStringLiteral("Milk"), QStringLiteral("30"),
                                          QStringLiteral("2024-03-01T09:05:00.000"));
        ExpensePage *list = openList();
        f->server->proxy().on("DELETE", "/api/v1/del/expense/" + milk.toUtf8(),
                              ScriptedReply::json(500, R"({"message":"Database busy"})"));
        f->server->proxy().clearRequests();
        pick(card(QStringLiteral("Milk")), QStringLiteral("Delete"));
        QTRY_COMPARE(f->lines(),
                     (QStringList{"GET /api/v1/pinstatus", "DELETE /api/v1/del/expense/" + milk, listRead}));
        QCOMPARE(f->backendMessages, QStringList{"Database busy"});
        QTRY_VERIFY(!list->showsProgress());
        QCOMPARE(headers(), QStringList{"Milk"});
        noStaleCards();
    }
};

int main(int argc, char **argv)
{
    // the cards' day and time are of the local clock; run on one with a half-hour offset
    qputenv("TZ", "Asia/Kolkata");
    QApplication app(argc, argv);
    initTestApplication();
    TstExpenseList test;
    return runTestsThenEndRequests(&test, argc, argv);
}

#include "tst_expense_list.moc"
