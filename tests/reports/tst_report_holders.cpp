// The report holders over services that answer as each case needs: which request a report kind goes to and
// the state a failed fetch ends in, whether a range needs the PIN, the table's filters as its state, and the
// table's look-ups and credit parties.
#include "../billing/order_fakes.h"
#include "../services/fixtures.h"
#include "await_task.h"

#include "blocs/overloaded.h"
#include "blocs/report/report_cubit.h"
#include "blocs/report/report_table_cubit.h"
#include "test_main.h"

#include <QtTest>

#include <set>

using namespace fakes;

namespace {

// Records every request as a line of text in calls and answers with whatever outcome the test put
// in view or today.
class FakeReports : public ReportService {
public:
    // Mutable because the overrides are const yet must log each call.
    mutable QStringList calls;
    Outcome<ReportsView> view{ReportsView{}};
    // The server's "today" that needsPin compares a range against; a test replaces it with a
    // failure to make that step fail.
    Outcome<QString> today{QStringLiteral("2024-03-05T10:15:00.000")};

    QCoro::Task<Outcome<ReportsView>> getAllReport(ReportInput input) const override
    {
        // A missing type is logged as "-", and a missing date as an invalid QDateTime, whose ISO
        // text is empty.
        calls << QStringLiteral("report %1 %2 %3")
                     .arg(input.type ? valueName(*input.type) : QStringLiteral("-"),
                          input.startDate.value_or(QDateTime()).toString(Qt::ISODate),
                          input.endDate.value_or(QDateTime()).toString(Qt::ISODate));
        co_return Outcome<ReportsView>(view);
    }
    QCoro::Task<Outcome<ReportsView>> getStockReport() const override
    {
        calls << QStringLiteral("stock report");
        co_return Outcome<ReportsView>(view);
    }
    QCoro::Task<Outcome<QString>> getCurrentDate() const override
    {
        calls << QStringLiteral("current date");
        co_return Outcome<QString>(today);
    }
};

// pinStatus dereferences calls unconditionally, so every test sets it first. Pointing it at
// FakeReports::calls puts both services' requests into one ordered list.
class FakePins : public PinService {
public:
    QStringList *calls = nullptr;
    Outcome<bool> status{true};

    QCoro::Task<Outcome<bool>> pinStatus() const override
    {
        *calls << QStringLiteral("pin status");
        co_return Outcome<bool>(status);
    }
};

class FakeParties : public PartyService {
public:
    mutable QStringList calls;
    Outcome<QList<Party>> sale{QList<Party>{}};
    Outcome<QList<Party>> purchase{QList<Party>{}};

    QCoro::Task<Outcome<QList<Party>>> getCreditSaleParties() const override
    {
        calls << QStringLiteral("credit customers");
        co_return Outcome<QList<Party>>(sale);
    }
    QCoro::Task<Outcome<QList<Party>>> getCreditPurchaseParties() const override
    {
        calls << QStringLiteral("credit suppliers");
        co_return Outcome<QList<Party>>(purchase);
    }
};

// The id is the lower-cased name, enough for parties to be told apart in a grid.
Party partyNamed(const QString &name)
{
    Party p;
    p.id = name.toLower();
    p.name = name;
    return p;
}

// Two sales a minute apart: Asha paid cash, Ravi by UPI.
QList<Order> twoSales()
{
    // The first sale keeps the fixture's own party and payment; only its invoice number and time
    // are set.
    Order asha = fixtures::sale();
    asha.invoiceNum = QStringLiteral("21");
    asha.createdAt = DateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    Order ravi = fixtures::sale();
    ravi.invoiceNum = QStringLiteral("22");
    ravi.party = partyNamed(QStringLiteral("Ravi"));
    // Replaces the fixture's payment with one UPI entry, so a payment-mode filter of "UPI" lets
    // through this sale alone.
    ravi.modeOfPayment = QList<Json>{Json{{"mode", "UPI"}, {"amount", 236.0}}};
    ravi.createdAt = DateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 1)));
    return {asha, ravi};
}

// Both ends are local midnights, so 1 March to 5 March is logged as "2024-03-01T00:00:00
// 2024-03-05T00:00:00".
ReportInput day(ReportType type, QDate first, QDate last)
{
    return ReportInput{first.startOfDay(), last.startOfDay(), type};
}

// The parties of the report rows a table shows.
QStringList partiesShown(const ReportTableCubit &cubit)
{
    // Throws if the table is not in ReportTableShown, so a caller must check partiesShown only
    // while the grid is shown.
    const report::ReportGrid &grid = std::get<ReportTableShown>(cubit.state()).grid;
    std::set<QString> parties;
    for (int row = 0; row < grid.rowCount(); ++row) {
        // Grid rows that are not report rows, such as a totals row, have a negative source and
        // yield no party.
        const int source = grid.sourceRow(row);
        const QString party = source < 0 ? QString() : cubit.columns().party.value(source);
        // Only the two test parties are collected, and the std::set both removes repeats and sorts
        // them, so the result is in alphabetical order.
        if (party == u"Asha" || party == u"Ravi")
            parties.insert(party);
    }
    return QStringList(parties.begin(), parties.end());
}

} // namespace

class TstReportHolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata")); }

    // The stock report is every product whatever the dates; any other kind, or none, asks for the range. A
    // failed fetch ends in ReportFailed with the service's failure, after the spinner.
    void aReportGoesToItsRequest_data()
    {
        QTest::addColumn<int>("type"); // -1: none
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("asked");
        // The text day() produces for 1 to 5 March in this zone, matching what FakeReports logs.
        const QString range = QStringLiteral("2024-03-01T00:00:00 2024-03-05T00:00:00");
        QTest::newRow("sale") << int(ReportType::sale) << false << "report sale " + range;
        QTest::newRow("no kind") << -1 << false << "report - " + range;
        QTest::newRow("estimate") << int(ReportType::estimate) << false << "report estimate " + range;
        QTest::newRow("stock") << int(ReportType::stock) << false << "stock report";
        QTest::newRow("sale, failed") << int(ReportType::sale) << true << "report sale " + range;
        QTest::newRow("stock, failed") << int(ReportType::stock) << true << "stock report";
    }
    void aReportGoesToItsRequest()
    {
        QFETCH(int, type);
        QFETCH(bool, fails);
        QFETCH(QString, asked);
        FakeReports reports;
        QStringList pinCalls;
        FakePins pins;
        pins.calls = &pinCalls;
        if (fails)
            reports.view = refused(500, QStringLiteral("Database busy"));
        else
            reports.view = ReportsView{std::nullopt, twoSales(), std::nullopt};
        ReportInput input = day(ReportType::sale, QDate(2024, 3, 1), QDate(2024, 3, 5));
        // A type of -1 sends no kind at all, which must still go to the ranged request.
        input.type = type < 0 ? std::nullopt : std::optional(ReportType(type));
        ReportCubit cubit(reports, pins);
        QList<std::size_t> seen;
        // Records the variant index on every change, so the test checks the order of states as
        // well as the end state.
        connect(&cubit, &CubitBase::changed, this, [&] { seen.append(cubit.state().index()); });
        awaitTask(cubit.getReport(input));
        // Exactly one request: the stock kind never sends the range, and no kind asks twice.
        QCOMPARE(reports.calls, QStringList{asked});
        // Fetching a report never asks for the PIN status; that question belongs to needsPin
        // alone.
        QVERIFY(pinCalls.isEmpty());
        if (fails) {
            QCOMPARE(seen, (QList<std::size_t>{ReportState(ReportLoading{}).index(),
                                               ReportState(ReportFailed{}).index()}));
            const Failure &failure = std::get<ReportFailed>(cubit.state()).failure;
            QCOMPARE(failure.status, 500);
            QCOMPARE(shownMessage(failure), QStringLiteral("Database busy"));
        } else {
            QCOMPARE(seen, (QList<std::size_t>{ReportState(ReportLoading{}).index(),
                                               ReportState(ReportsView{}).index()}));
            const ReportsView &view = std::get<ReportsView>(cubit.state());
            // Only the orders are compared; the other two parts of the view were set to nullopt.
            QCOMPARE(view.orders.value_or(QList<Order>()), twoSales());
        }
    }

    // The PIN is needed when one is set and the range is more than the server's today; the first failure is
    // the answer. Run east of UTC, where a local midnight is the day before in UTC.
    void whetherARangeNeedsThePin_data()
    {
        QTest::addColumn<int>("pin"); // 0 none set, 1 set, 2 the status fails
        QTest::addColumn<bool>("dateFails");
        QTest::addColumn<QDate>("first"); // null: no dates
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("answer"); // "yes", "no" or the failure's message
        QTest::addColumn<QStringList>("asked");
        // The PIN status is asked first, then the server's date.
        const QStringList both{"pin status", "current date"};
        const QDate today(2024, 3, 5);
        const QDate yesterday(2024, 3, 4);
        QTest::newRow("none set") << 0 << false << yesterday << today << "no" << both;
        QTest::newRow("set, today alone") << 1 << false << today << today << "no" << both;
        QTest::newRow("set, from yesterday") << 1 << false << yesterday << today << "yes" << both;
        QTest::newRow("set, yesterday alone") << 1 << false << yesterday << yesterday << "yes" << both;
        // With a PIN set and no dates at all, the answer is yes.
        QTest::newRow("set, no dates") << 1 << false << QDate() << QDate() << "yes" << both;
        // A failed status ends the question before the date is asked, so only one call is logged.
        QTest::newRow("the status fails")
            << 2 << false << today << today << "PIN status unavailable" << QStringList{"pin status"};
        // The status succeeds, so the date is still asked, and its failure becomes the answer.
        QTest::newRow("the date fails") << 1 << true << today << today << "Clock unavailable" << both;
    }
    void whetherARangeNeedsThePin()
    {
        QFETCH(int, pin);
        QFETCH(bool, dateFails);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, answer);
        QFETCH(QStringList, asked);
        FakeReports reports;
        FakePins pins;
        // Both fakes log into one list, so the order of the two requests is part of what is
        // compared.
        pins.calls = &reports.calls;
        if (pin == 2)
            pins.status = refused(500, QStringLiteral("PIN status unavailable"));
        else
            pins.status = pin == 1;
        if (dateFails)
            reports.today = refused(503, QStringLiteral("Clock unavailable"));
        ReportInput input{std::nullopt, std::nullopt, ReportType::sale};
        if (first.isValid())
            input = day(ReportType::sale, first, last);
        ReportCubit cubit(reports, pins);
        // needsPin returns an Outcome: a value holds the yes or no, otherwise failure() holds the
        // message.
        const Outcome<bool> needed = awaitTask(cubit.needsPin(input));
        QCOMPARE(reports.calls, asked);
        if (needed)
            QCOMPARE(*needed ? QStringLiteral("yes") : QStringLiteral("no"), answer);
        else
            QCOMPARE(shownMessage(needed.failure()), answer);
        // The cubit stays in its initial state whatever the answer, because asking is no fetch.
        QVERIFY(std::holds_alternative<ReportInitial>(cubit.state())); // asking is no fetch
    }

    // The filters are the table's state: setting one clears the other, clearing one keeps the other, and the
    // grid shows the rows they let through.
    void theFiltersAreTheTablesState_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        const QStringList both{"Asha", "Ravi"};
        QTest::newRow("none") << QStringList{} << ""
                              << "" << both;
        QTest::newRow("a party") << QStringList{"party Asha"} << "Asha"
                                 << "" << QStringList{"Asha"};
        QTest::newRow("a mode") << QStringList{"mode UPI"} << ""
                                << "UPI" << QStringList{"Ravi"};
        QTest::newRow("a mode after a party") << QStringList{"party Asha", "mode UPI"} << ""
                                              << "UPI" << QStringList{"Ravi"};
        QTest::newRow("a party after a mode") << QStringList{"mode UPI", "party Asha"} << "Asha"
                                              << "" << QStringList{"Asha"};
        QTest::newRow("the mode cleared") << QStringList{"mode UPI", "clear mode"} << ""
                                          << "" << both;
        QTest::newRow("the party cleared") << QStringList{"party Asha", "clear party"} << ""
                                           << "" << both;
        QTest::newRow("the other one cleared") << QStringList{"party Asha", "clear mode"} << "Asha"
                                               << "" << QStringList{"Asha"};
        QTest::newRow("all removed") << QStringList{"party Ravi", "remove"} << ""
                                     << "" << both;
    }
    void theFiltersAreTheTablesState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, party);
        QFETCH(QString, mode);
        QFETCH(QStringList, shown);
        OrderFakes f;
        // The cubit starts from orders already fetched, so it is shown at once with no request.
        ReportTableCubit cubit(tableArg{twoSales(), std::nullopt, std::nullopt, report::saleType}, f.sales,
                               f.estimates);
        QVERIFY(std::holds_alternative<ReportTableShown>(cubit.state()));
        QVERIFY(!cubit.filters().any());
        int emitted = 0;
        connect(&cubit, &CubitBase::changed, this, [&] { ++emitted; });
        for (const QString &step : steps) {
            // The text after the first space is the filter value; for "remove" it is empty and
            // unused.
            const QString value = step.section(QLatin1Char(' '), 1);
            // The "party" and "mode" prefixes are tested before the exact "clear ..." steps. A
            // clear step does not start with either prefix, so it falls through to its own branch.
            if (step.startsWith(u"party"))
                cubit.setPartyFilter(value);
            else if (step.startsWith(u"mode"))
                cubit.setPaymentModeFilter(value);
            else if (step == u"clear party")
                cubit.clearPartyFilter();
            else if (step == u"clear mode")
                cubit.clearPaymentModeFilter();
            else
                cubit.removeFilters();
        }
        // Each step emits exactly one change, even one that clears a filter that was never set.
        QCOMPARE(emitted, steps.size());
        QCOMPARE(cubit.filters().party, party);
        QCOMPARE(cubit.filters().paymentMode, mode);
        QCOMPARE(partiesShown(cubit), shown);
        // Filtering happens in the cubit alone and never reaches the order services.
        QVERIFY(f.log.isEmpty());
    }

    // Each look-up asks for its document by number, ends in a state of its own and keeps the filters set; a
    // filter changed afterwards shows the table again.
    void eachLookUpEndsInItsState_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("goTo");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("KOT history") << report::saleType << false << false << "find sale 21"
                                     << "kot K-7";
        QTest::newRow("KOT history, not found") << report::saleType << false << true << "find sale 21"
                                                << "failed";
        // the KOT history is of a sale on every report
        QTest::newRow("KOT history on the estimates")
            << report::estimateType << false << false << "find sale 21"
            << "kot K-7";
        QTest::newRow("go to a sale") << report::saleType << true << false << "find sale 21"
                                      << "sale 21";
        QTest::newRow("go to a sale, not found") << report::saleType << true << true << "find sale 21"
                                                 << "failed";
        QTest::newRow("go to an estimate") << report::estimateType << true << false << "find estimate 21"
                                           << "estimate 3";
        QTest::newRow("go to an estimate, not found")
            << report::estimateType << true << true << "find estimate 21"
            << "failed";
    }
    void eachLookUpEndsInItsState()
    {
        QFETCH(QString, type);
        QFETCH(bool, goTo);
        QFETCH(bool, fails);
        QFETCH(QString, asked);
        QFETCH(QString, outcome);
        OrderFakes f;
        Order sale = fixtures::sale();
        sale.invoiceNum = QStringLiteral("21");
        sale.kotId = QStringLiteral("K-7");
        Order estimate = fixtures::sale();
        estimate.estimateNum = QStringLiteral("3");
        const Failure notFound = refused(404, QStringLiteral("Not found"));
        // The sale and estimate fakes give the same kind of answer, found or 404, so the row's
        // outcome depends only on which one is asked.
        f.sales.found = fails ? Outcome<Order>(notFound) : Outcome<Order>(sale);
        f.estimates.found = fails ? Outcome<Order>(notFound) : Outcome<Order>(estimate);
        ReportTableCubit cubit(tableArg{twoSales(), std::nullopt, std::nullopt, type}, f.sales, f.estimates);
        // Set before connecting, so this change is not among the states recorded in seen.
        cubit.setPartyFilter(QStringLiteral("Asha"));
        QList<std::size_t> seen;
        connect(&cubit, &CubitBase::changed, this, [&] { seen.append(cubit.state().index()); });

        // Both look-ups are given invoice number 21; the kind of report decides which service goes
        // to.
        awaitTask(goTo ? cubit.goTo(QStringLiteral("21")) : cubit.kotHistory(QStringLiteral("21")));
        QCOMPARE(f.log, QStringList{asked});
        // A look-up emits exactly two changes: the loading state, then its one outcome.
        QCOMPARE(seen.value(0), ReportTableState(ReportLookupLoading{}).index());
        QCOMPARE(seen.size(), 2);
        QString got;
        std::visit(overloaded{
                       [&](const ReportKotFound &s) { got = QStringLiteral("kot ") + s.kotId; },
                       [&](const ReportDocumentFound &s) {
                           got = s.estimate ? QStringLiteral("estimate ") + s.order.estimateNum.value_or("?")
                                            : QStringLiteral("sale ") + s.order.invoiceNum.value_or("?");
                       },
                       [&](const ReportLookupFailed &s) {
                           got = QStringLiteral("failed");
                           // The failed state carries the failure's text as its reason.
                           QCOMPARE(s.reason, notFound.what);
                       },
                       [&](const auto &) { got = QStringLiteral("no outcome"); },
                   },
                   cubit.state());
        QCOMPARE(got, outcome);
        // A look-up leaves the party filter it found in place.
        QCOMPARE(cubit.filters().party, QStringLiteral("Asha"));

        // Setting the mode clears the party filter and returns to the table, so only the UPI sale
        // is shown.
        cubit.setPaymentModeFilter(QStringLiteral("UPI"));
        QCOMPARE(partiesShown(cubit), QStringList{"Ravi"});
    }

    // The party filter offers the credit parties of the report's side; a failure offers none.
    void theCreditPartiesOfTheReportsSide_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("purchases") << report::purchaseType << false << "credit suppliers"
                                   << QStringList{"Mehta Traders"};
        QTest::newRow("sales") << report::saleType << false << "credit customers" << QStringList{"Asha"};
        QTest::newRow("sale returns")
            << report::saleReturnType << false << "credit customers" << QStringList{"Asha"};
        QTest::newRow("purchases, failed")
            << report::purchaseType << true << "credit suppliers" << QStringList{};
        QTest::newRow("sales, failed") << report::saleType << true << "credit customers" << QStringList{};
    }
    void theCreditPartiesOfTheReportsSide()
    {
        QFETCH(QString, type);
        QFETCH(bool, fails);
        QFETCH(QString, asked);
        QFETCH(QStringList, offered);
        FakeParties parties;
        parties.sale = QList<Party>{partyNamed(QStringLiteral("Asha"))};
        parties.purchase = QList<Party>{partyNamed(QStringLiteral("Mehta Traders"))};
        // Both sides fail, so each row shows that a failure yields an empty list rather than an
        // error.
        if (fails)
            parties.sale = parties.purchase = unreachable();
        // A static call that needs no cubit; the type alone chooses suppliers for purchases and
        // customers for sales and sale returns.
        const QList<Party> got = awaitTask(ReportTableCubit::creditParties(type, parties));
        QStringList names;
        for (const Party &p : got)
            names << p.name.value_or(QString());
        // One request per call, and only to the side the type selects.
        QCOMPARE(parties.calls, QStringList{asked});
        QCOMPARE(names, offered);
    }
};

// Runs without a GUI application, since these tests drive only the cubits and fakes.
VANTREL_QTEST_GUILESS_MAIN(TstReportHolders)
#include "tst_report_holders.moc"
