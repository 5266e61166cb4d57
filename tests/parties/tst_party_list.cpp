// The party list against the real backend: the two tabs with their balances, the search, the ledger,
// the add button, and edit and delete behind the PIN guard.
#include "list_faults.h"
#include "party_fixture.h"

#include "blocs/party/party_cubit.h"
#include "models/route_args.h"
#include "pages/create_party.h"
#include "pages/party_list.h"
#include "services/detach.h"
#include "services/set_or_change_pin.h"
#include "widgets/custom_text_field.h"
#include "widgets/party_type_ahead.h"
#include "widgets/pin_code_field.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>

namespace {

const QStringList creditReads{"GET /api/v1/party/sale/credit", "GET /api/v1/party/purchase/credit"};

// A party of a scripted credit list.
Json listed(const char *id, const char *name, const Json &balance)
{
    return Json{{"_id", id},
                {"name", name},
                {"phoneNumber", "9876543210"},
                {"type", "customer"},
                {"balance", balance},
                {"total", 0},
                {"createdAt", "2024-03-05T10:00:00.000"},
                {"__v", 0}};
}

} // namespace

class TstPartyList : public QObject {
    Q_OBJECT

    std::unique_ptr<PartyFixture> f;
    Party asha, bala, ravi;

    PartyListPage *page() const { return f->navigator->findChild<PartyListPage *>(); }

    PartyListPage *openList()
    {
        f->push(QStringLiteral("/party_list"), {});
        PartyListPage *list = page();
        // Callers check what the list shows; this only waits for the first fetch to end.
        if (list && !QTest::qWaitFor([list] { return !list->showsProgress(); }, 10000))
            qWarning("the party lists did not load");
        return list;
    }

    // A sale of one tea to the party, with this much on credit.
    void sellOnCredit(const Party &party, double credit)
    {
        const Json product = {{"name", "Tea"},         {"sellingPrice", "118"},
                              {"purchasePrice", "90"}, {"quantity", "100"},
                              {"hsn", "0902"},         {"GSTRate", "18"},
                              {"saleSGST", "9.00"},    {"saleCGST", "9.00"},
                              {"saleIGST", "18.00"},   {"baseSellingPrice", "100.00"}};
        const ApiReply stored = awaitTask(
            ApiV1Service::postRequest(QStringLiteral("/inventory/new"), product));
        const Json line = {
            {"price", 118.0},      {"quantity", 1.0},    {"product", stored.body["inventory"]["_id"]},
            {"saleCGST", "9.00"},  {"saleSGST", "9.00"}, {"baseSellingPrice", "100.00"},
            {"saleIGST", "18.00"}, {"discountAmt", "0"}, {"originalbaseSellingPrice", "100.0"}};
        const Json sale = {{"kotId", ""},
                           {"orderItems", Json::array({line})},
                           {"modeOfPayment", Json::array({{{"mode", "Credit"}, {"amount", credit}}})},
                           {"party", party.id->toStdString()},
                           {"invoiceNum", "1"},
                           {"reciverName", ""},
                           {"businessName", ""},
                           {"businessAddress", ""},
                           {"gst", ""}};
        awaitTask(ApiV1Service::postRequest(QStringLiteral("/salesOrder/new"), sale));
    }

    PartyRow *row(int tab, const Party &party) const { return page()->listView(tab)->rowOf(*party.id); }

    QWidget *menu() const { return f->navigator->findChild<QWidget *>(QStringLiteral("partyMenu")); }

    void openMenu(PartyRow *target)
    {
        QVERIFY(target);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                                target->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(target, &event);
        QTRY_VERIFY(menu());
    }

    void pick(const char *entry)
    {
        auto *button = menu()->findChild<QAbstractButton *>(QString::fromLatin1(entry));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void search(const QString &text)
    {
        QLineEdit *edit = page()->searchField()->field()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTRY_VERIFY(!page()->searchField()->searchTimer()->isActive());
    }

    QStringList suggestionTexts() const
    {
        QStringList out;
        QListWidget *box = page()->searchField()->suggestionsBox();
        if (!box || !box->isVisible())
            return out;
        for (int i = 0; i < box->count(); ++i) {
            QListWidgetItem *item = box->item(i);
            const QString accessible = item->data(Qt::AccessibleTextRole).toString();
            out << (accessible.isEmpty() ? item->text() : accessible);
        }
        return out;
    }

private Q_SLOTS:

    void init()
    {
        f = std::make_unique<PartyFixture>();
        asha = f->storeParty(QStringLiteral("Asha Stores"), QStringLiteral("9123456789"),
                             QStringLiteral("customer"), QStringLiteral("Bhopal"));
        bala = f->storeParty(QStringLiteral("Bala Kirana"), QStringLiteral("9000011111"),
                             QStringLiteral("customer"));
        ravi = f->storeParty(QStringLiteral("Ravi Traders"), QStringLiteral("9888877777"),
                             QStringLiteral("supplier"));
        sellOnCredit(asha, 98);
        f->server->proxy().clearRequests();
    }

    void cleanup() { f.reset(); }

    // Both lists in the order received, with what each party owes; the selected tab survives a reload.
    void listsBothTabs()
    {
        PartyListPage *list = openList();
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("Party"));
        QCOMPARE(f->lines(), creditReads);
        QCOMPARE(list->tabBar()->tabText(0), QStringLiteral("Customer"));
        QCOMPARE(list->tabBar()->tabText(1), QStringLiteral("Supplier"));
        QCOMPARE(list->tabBar()->currentIndex(), 0);
        const QList<PartyRow *> customers = list->listView(0)->rows();
        QCOMPARE(customers.size(), 2);
        QCOMPARE(customers[0]->nameText(), QStringLiteral("Asha Stores"));
        QCOMPARE(customers[0]->balanceText(), QStringLiteral(" ₹ 98.00"));
        QCOMPARE(customers[1]->nameText(), QStringLiteral("Bala Kirana"));
        QCOMPARE(customers[1]->balanceText(), QStringLiteral(" ₹ 0.00"));
        QCOMPARE(list->listView(1)->rows().size(), 1);
        QCOMPARE(list->listView(1)->rows()[0]->nameText(), QStringLiteral("Ravi Traders"));

        list->tabBar()->setCurrentIndex(1);
        detach(list->cubit()->getInitialCreditParties(), "reloading");
        QVERIFY(list->showsProgress());
        QTRY_VERIFY(!list->showsProgress());
        QCOMPARE(list->tabBar()->currentIndex(), 1);
        QCOMPARE(list->selectedType(), QStringLiteral("supplier"));
    }

    // Due balances in red, advances in green, each with two decimals.
    void balanceColours_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("nothing due") << 0.0 << " ₹ 0.00" << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("due") << 1250.5 << " ₹ 1250.50" << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("advance") << -150.5 << " ₹ -150.50" << QColor(0x4C, 0xAF, 0x50);
    }
    void balanceColours()
    {
        QFETCH(double, balance);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        const Json reply = {{"success", true}, {"data", Json::array({listed("c9", "Kiran", balance)})}};
        f->server->proxy().on("GET", "/api/v1/party/sale/credit", ScriptedReply::json(200, reply));
        PartyListPage *list = openList();
        QCOMPARE(list->listView(0)->rows().size(), 1);
        PartyRow *r = list->listView(0)->rows().first();
        QCOMPARE(r->balanceText(), shown);
        QCOMPARE(r->balanceColor(), colour);
    }

    // A failed fetch shows "Error fetching parties" and why, in the snack bar and in place of the lists, with
    // "Retry"; once the server answers again a click on "Retry" brings both lists.
    void aFailedFetchShowsItsMessage_data() { addFaultRows(); }
    void aFailedFetchShowsItsMessage()
    {
        QFETCH(int, fault);
        f->server->proxy().on("GET", "/api/v1/party/purchase/credit", faultReply(Fault(fault)));
        f->push(QStringLiteral("/party_list"), {});
        QTRY_COMPARE(f->snack(), QStringLiteral("Error fetching parties"));
        if (Fault(fault) == Fault::refused)
            QCOMPARE(f->backendMessages, QStringList{"Database busy"});
        PartyListPage *list = page();
        QVERIFY(waitForFailure(list->listArea(), QStringLiteral("Error fetching parties")));
        QVERIFY(waitForFailure(list->listArea(), faultText(Fault(fault))));
        QVERIFY(!list->showsProgress());
        f->server->proxy().reset();
        QVERIFY(clickRetry(list->listArea()));
        QTRY_VERIFY(list->listArea()->showsList());
        QCOMPARE(f->lines(), creditReads);
        QVERIFY(row(0, asha));
        QVERIFY(row(1, ravi));
    }

    // A tap opens the ledger with the row's tab; coming back reloads both lists.
    void aRowOpensTheLedger()
    {
        PartyListPage *list = openList();
        list->tabBar()->setCurrentIndex(1);
        f->server->proxy().clearRequests();
        QTest::mouseClick(row(1, ravi), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_COMPARE(f->navigator->topRouteName(), QStringLiteral("/party_credit"));
        auto *ledger = qobject_cast<PlaceholderPage *>(f->navigator->top());
        const auto args = std::any_cast<ScreenArguments>(ledger->argument());
        QCOMPARE(args.id, *ravi.id);
        QCOMPARE(args.name, QStringLiteral("Ravi Traders"));
        QCOMPARE(args.phoneNumber, QStringLiteral("9888877777"));
        QCOMPARE(args.tabIndex, 1);
        QVERIFY(f->lines().isEmpty());
        QTest::mouseClick(ledger->backButton(), Qt::LeftButton);
        QTRY_COMPARE(f->lines(), creditReads);
        QTRY_VERIFY(!list->showsProgress());
    }

    // Texts that read as whole numbers ask nothing; others ask for the selected tab's type, untrimmed.
    void search_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("shown");
        const QStringList none{PartyTypeAhead::noItemsText};
        QTest::newRow("digits") << 0 << "12345"
                                << "" << none;
        QTest::newRow("digits in blanks") << 0 << " 98765 "
                                          << "" << none;
        QTest::newRow("hexadecimal") << 0 << "0x1F"
                                     << "" << none;
        QTest::newRow("digits and letters")
            << 0 << "12a"
            << "GET /api/v1/party/search?searchQuery=12a&limit=10&type=customer" << none;
        QTest::newRow("customers") << 0 << "a"
                                   << "GET /api/v1/party/search?searchQuery=a&limit=10&type=customer"
                                   << QStringList{"Asha Stores", "Bala Kirana"};
        QTest::newRow("suppliers") << 1 << "ra"
                                   << "GET /api/v1/party/search?searchQuery=ra&limit=10&type=supplier"
                                   << QStringList{"Ravi Traders"};
        QTest::newRow("blanks travel")
            << 1 << "ravi "
            << "GET /api/v1/party/search?searchQuery=ravi%20&limit=10&type=supplier"
            << QStringList{"Ravi Traders"};
    }
    void search()
    {
        QFETCH(int, tab);
        QFETCH(QString, typed);
        QFETCH(QString, request);
        QFETCH(QStringList, shown);
        PartyListPage *list = openList();
        list->tabBar()->setCurrentIndex(tab);
        f->server->proxy().clearRequests();
        search(typed);
        QTRY_COMPARE(suggestionTexts(), shown);
        QCOMPARE(f->lines(), request.isEmpty() ? QStringList() : QStringList{request});
    }

    // Choosing a suggestion opens that party's ledger with the selected tab and writes its name; no reload.
    void choosingASuggestion()
    {
        PartyListPage *list = openList();
        list->tabBar()->setCurrentIndex(1);
        search(QStringLiteral("Ra"));
        QTRY_COMPARE(suggestionTexts(), QStringList{"Ravi Traders"});
        f->server->proxy().clearRequests();
        QListWidget *box = list->searchField()->suggestionsBox();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
        QTRY_COMPARE(f->navigator->topRouteName(), QStringLiteral("/party_credit"));
        const auto args = std::any_cast<ScreenArguments>(
            qobject_cast<PlaceholderPage *>(f->navigator->top())->argument());
        QCOMPARE(args.id, *ravi.id);
        QCOMPARE(args.tabIndex, 1);
        QCOMPARE(list->typeAheadController()->text(), QStringLiteral("Ravi Traders"));
        QVERIFY(!box->isVisible());
        QTest::mouseClick(qobject_cast<Page *>(f->navigator->top())->backButton(), Qt::LeftButton);
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QVERIFY(f->lines().isEmpty());
    }

    // The add button opens the form for the selected tab's type; only a saved party reloads the list.
    void addingAParty()
    {
        PartyListPage *list = openList();
        list->tabBar()->setCurrentIndex(1);
        f->server->proxy().clearRequests();
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto *form = qobject_cast<CreatePartyPage *>(f->navigator->top());
        QVERIFY(form);
        QCOMPARE(form->arguments().type, QStringLiteral("supplier"));
        QCOMPARE(form->arguments().id, QString());
        QTest::mouseClick(form->backButton(), Qt::LeftButton);
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QVERIFY(f->lines().isEmpty());

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        form = qobject_cast<CreatePartyPage *>(f->navigator->top());
        QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("Gupta Wholesale"));
        QTest::keyClicks(form->phoneField()->lineEdit(), QStringLiteral("9811122233"));
        PartyFixture::tap(form->saveButton());
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QTRY_COMPARE(f->lines(), QStringList{"POST /api/v1/party/new"} + creditReads);
        QTRY_VERIFY(!list->showsProgress());
        QCOMPARE(list->listView(1)->rows().size(), 2);
        QCOMPARE(list->listView(1)->rows()[1]->nameText(), QStringLiteral("Gupta Wholesale"));
    }

    // A long press opens the menu; Edit opens the form of the row's party, then the menu closes and the
    // lists reload whatever the form answered. A phone number the backend never had is no text to edit.
    void editingFromTheMenu()
    {
        const Party noPhone = Party::fromMap(
            awaitTask(
                ApiV1Service::postRequest(QStringLiteral("/party/new"),
                                          PartyInput{QString(), QStringLiteral("Chai Corner"), std::nullopt,
                                                     std::nullopt, QStringLiteral("customer")}
                                              .toMap()))
                .body["party"]);
        QCOMPARE(noPhone.phoneNumber, std::optional(QStringLiteral("null")));
        PartyListPage *list = openList();
        PartyRow *target = row(0, noPhone);
        QVERIFY(target);
        // Held down long enough, the press becomes a long press and no tap follows.
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY(menu());
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(f->navigator->top(), menu());
        f->server->proxy().clearRequests();

        pick("partyMenuEdit");
        QTRY_VERIFY(qobject_cast<CreatePartyPage *>(f->navigator->top()));
        auto *form = qobject_cast<CreatePartyPage *>(f->navigator->top());
        const CreatePartyArguments &args = form->arguments();
        QCOMPARE(args.id, *noPhone.id);
        QCOMPARE(args.name, QStringLiteral("Chai Corner"));
        QCOMPARE(args.phoneNumber, QString());
        QCOMPARE(args.address, QString());
        QCOMPARE(args.type, QStringLiteral("customer"));
        QVERIFY(menu()); // beneath the form
        form->nameField()->lineEdit()->selectAll();
        QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("Chai Point"));
        QTest::keyClicks(form->phoneField()->lineEdit(), QStringLiteral("9777766666"));
        PartyFixture::tap(form->saveButton());
        QTRY_COMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QVERIFY(!menu());
        QTRY_COMPARE(
            f->lines(),
            (QStringList{"GET /api/v1/pinstatus", "PUT /api/v1/update/party/" + *noPhone.id} + creditReads));
        QTRY_VERIFY(!list->showsProgress());
        QCOMPARE(row(0, noPhone)->nameText(), QStringLiteral("Chai Point"));

        // Leaving the form unsaved reloads all the same.
        openMenu(row(0, asha));
        f->server->proxy().clearRequests();
        pick("partyMenuEdit");
        QTRY_VERIFY(qobject_cast<CreatePartyPage *>(f->navigator->top()));
        QTest::mouseClick(qobject_cast<Page *>(f->navigator->top())->backButton(), Qt::LeftButton);
        QTRY_COMPARE(f->lines(), QStringList{"GET /api/v1/pinstatus"} + creditReads);
        QVERIFY(!menu());
    }

    // Delete needs no further confirmation: the menu closes at once and the lists come back without the party.
    void deletingFromTheMenu()
    {
        PartyListPage *list = openList();
        openMenu(row(0, bala));
        f->server->proxy().clearRequests();
        pick("partyMenuDelete");
        QTRY_VERIFY(!menu());
        QTRY_COMPARE(f->lines(), (QStringList{"GET /api/v1/pinstatus", "DELETE /api/v1/del/party/" + *bala.id}
                                  + creditReads));
        QTRY_VERIFY(!list->showsProgress());
        QCOMPARE(list->listView(0)->rows().size(), 1);
        QVERIFY(!row(0, bala));
        QVERIFY(!f->findParty(QStringLiteral("Bala"), QStringLiteral("customer")));
    }

    // With a PIN set, a wrong PIN keeps the menu open and does nothing; the right one lets the action run.
    void editAndDeleteAskForThePin()
    {
        QVERIFY(awaitTask(PinService::shared().setPin(482913)));
        PartyListPage *list = openList();
        openMenu(row(0, asha));
        pick("partyMenuEdit");
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = f->navigator->findChild<QWidget *>(QStringLiteral("pinDialog"))));
        auto *field = dialog->findChild<PinCodeField *>(QStringLiteral("pinField"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("111111"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("verifyButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(f->snack(), QStringLiteral("Incorrect pin"));
        QTRY_COMPARE(f->navigator->top(), menu());
        letClosedRoutesAnswer();
        QVERIFY(!f->navigator->findChild<CreatePartyPage *>());

        f->server->proxy().clearRequests();
        pick("partyMenuDelete");
        QTRY_VERIFY((dialog = f->navigator->findChild<QWidget *>(QStringLiteral("pinDialog"))));
        field = dialog->findChild<PinCodeField *>(QStringLiteral("pinField"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("482913"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("verifyButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!menu());
        QTRY_COMPARE(f->lines(), QStringList({"GET /api/v1/pinstatus", "POST /api/v1/verifypin",
                                              "DELETE /api/v1/del/party/" + *asha.id})
                                     + creditReads);
        QTRY_VERIFY(!list->showsProgress());
        QVERIFY(!row(0, asha));
    }

    void theCloseIconClosesTheMenu()
    {
        PartyListPage *list = openList();
        openMenu(row(0, asha));
        f->server->proxy().clearRequests();
        QTest::mouseClick(menu()->findChild<QAbstractButton *>(QStringLiteral("partyMenuClose")),
                          Qt::LeftButton);
        QTRY_VERIFY(!menu());
        QCOMPARE(f->navigator->top(), static_cast<QWidget *>(list));
        QVERIFY(f->lines().isEmpty());
    }
};

VANTREL_TEST_MAIN(TstPartyList)
#include "tst_party_list.moc"
