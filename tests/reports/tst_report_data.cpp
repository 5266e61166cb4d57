// The report data against the real backend in Asia/Kolkata: what a report request sends, which documents of
// the range come back and how they are read, the stock report, the server's date and the refusals.
#include "await_outcome.h"
#include "report_fixture.h"

#include "blocs/overloaded.h"
#include "blocs/report/report_cubit.h"
#include "blocs/report/report_table_cubit.h"
#include "services/auth.h"
#include "services/report.h"
#include "test_main.h"

// Each test gets a fresh fixture with one stored product, Tea, and reads reports through a
// ReportCubit, the raw API or the table cubit; the expected query strings hold only in
// Asia/Kolkata, which initTestCase checks.
class TstReportData : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportFixture> f;
    // The record id of the Tea product that init stores, used in the order lines of each test.
    QString tea;

    static QDateTime local(const char *text)
    {
        // The text carries no offset, so it is read as local time.
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    }

    static ReportInput day(ReportType type, QDate first, QDate last)
    {
        // Both ends are local midnights; the request then shows the end widened to 23:59:59 of the
        // last day, as aSaleReportForOneDay checks.
        return ReportInput{first.startOfDay(), last.startOfDay(), type};
    }

    ReportsView fetch(const ReportInput &input)
    {
        // A new cubit for each call, so no state from an earlier fetch remains; any state other
        // than ReportsView after the task, such as ReportFailed, throws.
        ReportCubit cubit;
        awaitTask(cubit.getReport(input));
        const auto *view = std::get_if<ReportsView>(&cubit.state());
        if (!view)
            throw std::runtime_error("no report view");
        return *view;
    }

    static QStringList numbers(const QList<Order> &orders)
    {
        QStringList out;
        // Uses the invoiceNum, else the estimateNum, else "?", so estimates are listed by their
        // estimate number.
        for (const Order &o : orders)
            out << o.invoiceNum.value_or(o.estimateNum.value_or(QStringLiteral("?")));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected offsets in the queries, such as 18:30Z for local midnight, hold only at
        // +05:30.
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata"));
        ReportFixture::initOnce("tst_report_data");
    }

    void init()
    {
        // A new backend for each test, so documents from one test never reach the next.
        f = std::make_unique<ReportFixture>();
        tea = f->storeProduct("Tea");
    }

    void cleanup() { f.reset(); }

    // One day from local midnight to its last second: 23:59:59 is in, the next midnight is not.
    void aSaleReportForOneDay()
    {
        const QList<QPair<const char *, const char *>> sales{
            {"1", "2024-03-04T23:59:59.999"}, {"2", "2024-03-05T00:00:00.000"},
            {"3", "2024-03-05T23:59:59.000"}, {"4", "2024-03-05T23:59:59.600"},
            {"5", "2024-03-06T00:00:00.000"}, {"6", "2024-03-05T12:00:00.000"}};
        // Each sale is stored and then moved to its time in the database.
        for (const auto &[number, time] : sales)
            f->setCreatedAt(f->storeSale(QString::fromLatin1(number), Json::array({f->line(tea, 1, 50)})),
                            local(time));
        // Storing the sales sent requests of its own; clearing them leaves only the report request
        // to compare.
        f->server->proxy().clearRequests();

        const ReportsView view = fetch(day(ReportType::sale, QDate(2024, 3, 5), QDate(2024, 3, 5)));
        // Local midnight of 5 March is 18:30 UTC on 4 March; the end is sent as local 23:59:59.000
        // with no zone.
        QCOMPARE(f->requestLines(), QStringList{"GET /api/v1/report?start_date=2024-03-04T18%3A30%3A00.000Z"
                                                "&end_date=2024-03-05T23%3A59%3A59.000&type=sale"});
        // Sale 1 (23:59:59.999 on the 4th) and sale 5 (midnight on the 6th) fall out; sale 4 at
        // 23:59:59.600 stays in although the end reads 23:59:59.000, so the last second counts
        // whole; a sale report sets only the orders list.
        QVERIFY(view.orders && !view.expenses && !view.product);
        // oldest first
        QCOMPARE(numbers(*view.orders), (QStringList{"2", "6", "3", "4"}));
        // The creation time reads back in local time, not in UTC.
        QCOMPARE(view.orders->first().createdAt->toString(Qt::ISODateWithMs),
                 QStringLiteral("2024-03-05T00:00:00.000"));
    }

    // Each order as the client reads it: full products, the party, the shop with its tax filing, payment ids.
    void ordersComeWhole()
    {
        // The party is stored through the API first, so the sale can refer to it by its id.
        const Json party = f->post(QStringLiteral("/party/new"), {{"name", "Asha Stores"},
                                                                  {"phoneNumber", "9123456789"},
                                                                  {"address", ""},
                                                                  {"type", "customer"}})["party"];
        // Two payments, 60 in Cash and 40 by UPI, for 2 × 50.
        f->storeSale(QStringLiteral("7"), Json::array({f->line(tea, 2, 50)}),
                     Json::array({{{"mode", "Cash"}, {"amount", 60}}, {{"mode", "UPI"}, {"amount", 40}}}),
                     QString(), party["_id"]);
        f->storeSale(QStringLiteral("8"), Json::array({f->line(tea, 1, 50)}));
        const QDate today = QDate::currentDate();
        // The reply as the backend wrote it, before the report is read.
        const ApiReply reply = awaitTask(
            ApiV1Service::getRequest(QStringLiteral("/report"), day(ReportType::sale, today, today).toMap()));
        const Json &sales = reply.body["sales"];
        // Both of today's sales come back, the one with the party first.
        QCOMPARE(sales.size(), 2u);
        const Json &first = sales[0];
        QCOMPARE(first["orderItems"][0]["product"]["_id"].get<std::string>(), tea.toStdString());
        QCOMPARE(first["orderItems"][0]["product"]["name"].get<std::string>(), std::string("Tea"));
        QCOMPARE(first["party"]["name"].get<std::string>(), std::string("Asha Stores"));
        QVERIFY(first["user"].contains("_id"));
        QCOMPARE(first["user"]["taxFile"].get<std::string>(), std::string("monthly"));
        QCOMPARE(first["modeOfPayment"].size(), 2u);
        // Each payment gets an id from the backend, distinct from the other's, though the sale
        // sent none.
        QVERIFY(first["modeOfPayment"][0]["_id"].is_string());
        QVERIFY(first["modeOfPayment"][0]["_id"] != first["modeOfPayment"][1]["_id"]);
        // Sale 8 was sent with the party "", which comes back as null.
        QVERIFY(sales[1]["party"].is_null());
        // and it reads
        const ReportsView view = fetch(day(ReportType::sale, today, today));
        QCOMPARE(view.orders->first().party->name.value_or(QString()), QStringLiteral("Asha Stores"));
    }

    // A sale-return report asks for type saleReturn and reads the list under "sales"; sales stay out of it.
    void aSaleReturnReportReadsSales()
    {
        f->storeSale(QStringLiteral("9"), Json::array({f->line(tea, 1, 50)}));
        f->storeSaleReturn(QStringLiteral("R1"), Json::array({f->line(tea, 1, 45)}));
        const QDate today = QDate::currentDate();
        f->server->proxy().clearRequests();
        const ReportsView view = fetch(day(ReportType::saleReturn, today, today));
        // Only the type in the query differs from a sale report.
        QVERIFY(f->requestLines().first().endsWith(QLatin1String("&type=saleReturn")));
        // Sale 9, made on the same day, is left out.
        QCOMPARE(numbers(*view.orders), QStringList{"R1"});
    }

    void estimatesAndPurchases_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("estimate") << int(ReportType::estimate) << QStringList{"E1"};
        QTest::newRow("purchase") << int(ReportType::purchase) << QStringList{"P1"};
    }
    void estimatesAndPurchases()
    {
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        // Both documents are stored in every row, so each report type has to pick only its own
        // kind.
        f->storeEstimate(QStringLiteral("E1"), Json::array({f->line(tea, 1, 50)}));
        f->post(QStringLiteral("/purchaseOrder/new"), {{"orderItems", Json::array({f->line(tea, 1, 30)})},
                                                       {"modeOfPayment", Json::array()},
                                                       {"party", ""},
                                                       {"invoiceNum", "P1"}});
        const QDate today = QDate::currentDate();
        const ReportsView view = fetch(day(ReportType(type), today, today));
        QCOMPARE(numbers(*view.orders), expected);
    }

    // Expenses by the date the till gave them: the last second of the day in, the next midnight out.
    void theExpenseReport()
    {
        const QList<QPair<const char *, const char *>> expenses{{"Milk", "2024-03-05T23:59:59.000"},
                                                                {"Rent", "2024-03-05T00:00:00.000"},
                                                                {"Gas", "2024-03-06T00:00:00.000"},
                                                                {"Tea", "2024-03-04T23:59:59.000"}};
        // Expenses carry their date in the body, so no database edit is needed.
        for (const auto &[header, date] : expenses)
            f->post(QStringLiteral("/add/expense"), {{"header", header},
                                                     {"amount", "50.5"},
                                                     {"description", ""},
                                                     {"modeOfPayment", "Cash"},
                                                     {"date", date}});
        const ReportsView view = fetch(day(ReportType::expense, QDate(2024, 3, 5), QDate(2024, 3, 5)));
        QVERIFY(view.expenses && !view.orders);
        QStringList headers;
        for (const Expense &e : *view.expenses)
            headers << e.header.value_or(QString());
        // Gas and Tea fall outside the day; Rent at midnight comes before Milk, oldest first.
        QCOMPARE(headers, (QStringList{"Rent", "Milk"}));
        // The amount, sent as the string "50.5", reads as a number.
        QCOMPARE(view.expenses->first().amount, 50.5);
    }

    // The stock report asks for every product whatever the dates.
    void theStockReportIgnoresTheDates()
    {
        f->storeProduct("Rusk", "20", "12", "2.5");
        f->server->proxy().clearRequests();
        // The range runs backwards, from 5 March to 1 March, yet the query carries only
        // type=report.
        const ReportsView view = fetch(day(ReportType::stock, QDate(2024, 3, 5), QDate(2024, 3, 1)));
        QCOMPARE(f->requestLines(), QStringList{"GET /api/v1/report?type=report"});
        // Tea from init and then Rusk; the stock "2.5" reads as 2.5.
        QCOMPARE(view.product->size(), 2);
        QCOMPARE(view.product->at(1).name.value_or(QString()), QStringLiteral("Rusk"));
        QCOMPARE(view.product->at(1).quantity, 2.5);
    }

    // Another shop's documents and products never appear.
    void anotherShopStaysApart()
    {
        RealServer::Account other;
        other.email = QStringLiteral("owner@other.test");
        // The second shop's account is added to the same backend.
        f->server->addAccount(other);
        // Stored while still signed in as the fixture's shop.
        f->storeSale(QStringLiteral("1"), Json::array({f->line(tea, 1, 50)}));
        // Signing in as the other shop makes the calls that follow its own.
        QVERIFY(awaitTask(AuthService::shared().signInRequest(other.email, other.password)));
        const QString rusk = f->storeProduct("Rusk");
        // Both shops use the invoice number "1", so only the shop keeps the two sales apart.
        f->storeSale(QStringLiteral("1"), Json::array({f->line(rusk, 3, 20)}));
        const QDate today = QDate::currentDate();
        const ReportsView theirs = fetch(day(ReportType::sale, today, today));
        QCOMPARE(theirs.orders->size(), 1);
        QCOMPARE(theirs.orders->first().orderItems.first().product->name.value_or(QString()),
                 QStringLiteral("Rusk"));
        // Signs back in to the fixture's account.
        QVERIFY(awaitTask(AuthService::shared().signInRequest(f->server->email(), f->server->password())));
        const ReportsView ours = fetch(day(ReportType::sale, today, today));
        QCOMPARE(ours.orders->size(), 1);
        QCOMPARE(ours.orders->first().orderItems.first().product->name.value_or(QString()),
                 QStringLiteral("Tea"));
        // No dates at all for the stock report; only Tea belongs to this shop.
        const ReportsView stock = fetch(ReportInput{std::nullopt, std::nullopt, ReportType::stock});
        QCOMPARE(stock.product->size(), 1);
    }

    void theServerDate()
    {
        const QString date = awaitOk(ReportService::shared().getCurrentDate());
        // The server's date starts with today's local date and carries a time part.
        QCOMPARE(date.left(10), QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(date.contains(u'T'));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("query");
        // stock is not a type the report endpoint takes; the stock report is requested as
        // type=report.
        QTest::newRow("unknown type")
            << "start_date=2024-03-04T18%3A30%3A00.000Z&end_date=2024-03-05T23%3A59%3A59.000&type=stock";
        QTest::newRow("no start") << "end_date=2024-03-05T23%3A59%3A59.000&type=sale";
        QTest::newRow("no end") << "start_date=2024-03-04T18%3A30%3A00.000Z&type=sale";
        // 30 February does not exist.
        QTest::newRow("not a day")
            << "start_date=2024-02-30T00%3A00%3A00.000Z&end_date=2024-03-05T23%3A59%3A59.000&type=sale";
        QTest::newRow("not a time")
            << "start_date=yesterday&end_date=2024-03-05T23%3A59%3A59.000&type=purchase";
        QTest::newRow("no type")
            << "start_date=2024-03-04T18%3A30%3A00.000Z&end_date=2024-03-05T23%3A59%3A59.000";
    }
    void refusals()
    {
        QFETCH(QString, query);
        // Every row must end in a 400 with a message that is not empty.
        try {
            awaitTask(ApiV1Service::getRequest(QStringLiteral("/report?") + query));
            QFAIL("the request was accepted");
        } catch (const ApiError &e) {
            QCOMPARE(e.status(), 400);
            QVERIFY(e.message() && !e.message()->isEmpty());
        }
    }

    // A failed fetch ends in ReportFailed after ReportLoading, with the backend's refusal; no view follows.
    void aFailedFetchEndsInItsState()
    {
        // Every report request is answered with a 500 and that message.
        f->server->proxy().on("GET", "/api/v1/report",
                              ScriptedReply::json(500, R"({"message":"Database busy"})"));
        ReportCubit cubit;
        const QDate today = QDate::currentDate();
        QList<std::size_t> seen;
        // Records the state's variant index at each change, so the test sees the order of states.
        connect(&cubit, &CubitBase::changed, this, [&] { seen.append(cubit.state().index()); });
        awaitTask(cubit.getReport(day(ReportType::sale, today, today)));
        QCOMPARE(seen, (QList<std::size_t>{ReportState(ReportLoading{}).index(),
                                           ReportState(ReportFailed{}).index()}));
        const Failure &failure = std::get<ReportFailed>(cubit.state()).failure;
        QCOMPARE(failure.status, 500);
        QCOMPARE(shownMessage(failure), QStringLiteral("Database busy"));
    }

    // The table's holder: each look-up ends in a state of its own, whatever the backend answers, and keeps the
    // filters set; the grid follows each filter change.
    void theTableHolderEndsEachLookUpInAState_data()
    {
        QTest::addColumn<bool>("goTo");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("KOT history of a stored sale") << false << "21"
                                                      << "kot:K-7";
        QTest::newRow("KOT history of a sale made at checkout") << false << "22"
                                                                << "kot:";
        QTest::newRow("KOT history of no sale") << false << "99"
                                                << "failed";
        QTest::newRow("go to a stored sale") << true << "21"
                                             << "document:21";
        QTest::newRow("go to no sale") << true << "99"
                                       << "failed";
    }

    void theTableHolderEndsEachLookUpInAState()
    {
        QFETCH(bool, goTo);
        QFETCH(QString, number);
        QFETCH(QString, outcome);
        f->storeSale(QStringLiteral("21"), Json::array({f->line(tea, 1, 50)}), Json::array(),
                     QStringLiteral("K-7"));
        f->storeSale(QStringLiteral("22"), Json::array({f->line(tea, 1, 50)}));
        const ReportsView view = fetch(day(ReportType::sale, QDate::currentDate(), QDate::currentDate()));

        // Built over the fetched sale orders only; the type is passed as the string the table
        // cubit takes.
        ReportTableCubit cubit(
            tableArg{view.orders, std::nullopt, std::nullopt, QStringLiteral("ReportType.sale")});
        // The row count with no filter, kept to compare after removeFilters.
        const int allRows = std::get<ReportTableShown>(cubit.state()).grid.rowCount();
        cubit.setPaymentModeFilter(QStringLiteral("UPI"));
        QCOMPARE(cubit.filters().paymentMode, QStringLiteral("UPI"));
        // Neither sale was stored with a payment, so the UPI filter drops rows.
        QVERIFY(std::get<ReportTableShown>(cubit.state()).grid.rowCount() < allRows);
        cubit.setPartyFilter(QStringLiteral("Asha"));
        // Setting the party filter clears the payment-mode filter.
        QCOMPARE(cubit.filters().paymentMode, QString());
        QCOMPARE(cubit.filters().party, QStringLiteral("Asha"));

        // Sale 21 has KOT K-7, sale 22 has none, and no sale 99 exists.
        awaitTask(goTo ? cubit.goTo(number) : cubit.kotHistory(number));
        QString got;
        std::visit(overloaded{
                       // no KOT id comes as "" or, absent, as "null"
                       [&](const ReportKotFound &s) {
                           got = QStringLiteral("kot:") + (s.kotId == u"null" ? QString() : s.kotId);
                       },
                       [&](const ReportDocumentFound &s) {
                           got = QStringLiteral("document:") + s.order.invoiceNum.value_or(QString());
                       },
                       [&](const ReportLookupFailed &) { got = QStringLiteral("failed"); },
                       [&](const auto &) { got = QStringLiteral("no outcome"); },
                   },
                   cubit.state());
        QCOMPARE(got, outcome);
        // The look-up leaves the party filter as it was.
        QCOMPARE(cubit.filters().party, QStringLiteral("Asha"));
        cubit.removeFilters();
        // removeFilters brings back every row.
        QCOMPARE(std::get<ReportTableShown>(cubit.state()).grid.rowCount(), allRows);
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstReportData)
#include "tst_report_data.moc"
