// The KOT dialogs' backend work over services that answer as each case needs: the shop for the ticket's
// head, the lines to print, the print marker, the history and the bill saved with its table number, each
// asking its service for the right ticket and handing back what the service answered.
#include "order_fakes.h"

#include "await_task.h"

#include "blocs/Kot/kot_print.h"
#include "test_main.h"

#include <QtTest>

#include <functional>

using namespace fakes;

namespace {

const QString kotId = QStringLiteral("2024-03-05 14:07:09.120345");

} // namespace

class TstKotFunctions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The ticket prints the shop's name when it can be read, and prints without it otherwise.
    void theTicketsShop_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("read") << true;
        QTest::newRow("cannot be read") << false;
    }
    void theTicketsShop()
    {
        QFETCH(bool, readable);
        OrderFakes f;
        User shop;
        shop.businessName = QStringLiteral("Chai Point");
        if (readable)
            f.users.shop = shop;
        else
            f.users.shop = refused(401, QStringLiteral("Session expired"));
        QCOMPARE(awaitTask(kot::signedInUser(f.users)), readable ? shop : User{});
        QCOMPARE(f.log, QStringList{"me"});
    }

    // Each call asks for its own ticket once and hands back the service's outcome, a refusal included.
    void eachCallReachesItsService_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("asked");
        const QList<QPair<QString, QString>> calls{{"lines", "kot lines " + kotId},
                                                   {"print", "update kot " + kotId},
                                                   {"history", "kot " + kotId},
                                                   {"bill", "update bill " + kotId}};
        for (const auto &[call, asked] : calls) {
            const QByteArray c = call.toLatin1();
            QTest::addRow("%s", c.constData()) << call << false << asked;
            QTest::addRow("%s refused", c.constData()) << call << true << asked;
        }
    }
    void eachCallReachesItsService()
    {
        QFETCH(QString, call);
        QFETCH(bool, refuse);
        QFETCH(QString, asked);
        OrderFakes f;
        const Failure refusal = refused(500, QStringLiteral("down"));
        Json tea{{"name", "Tea"}, {"qty", 2}};
        Kot ticket;
        ticket.kotId = kotId;
        ticket.item = {Item{QStringLiteral("Tea"), 2, DateTime::now()}};
        f.kots.lines = refuse ? Outcome<QList<Json>>(refusal) : Outcome<QList<Json>>(QList<Json>{tea});
        f.kots.ticket = refuse ? Outcome<Kot>(refusal) : Outcome<Kot>(ticket);
        if (refuse) {
            f.kots.writes << Done(refusal);
            f.bills.writes << Done(refusal);
        }
        Order bill;
        bill.kotId = kotId;
        bill.tableNo = QStringLiteral("12");

        std::optional<Failure> failed;
        if (call == "lines") {
            const Outcome<QList<Json>> lines = awaitTask(kot::getKotData(kotId, f.kots));
            if (lines)
                QCOMPARE(*lines, QList<Json>{tea});
            else
                failed = lines.failure();
        } else if (call == "print") {
            const Done done = awaitTask(kot::recordPrint(kotId, f.kots));
            if (!done)
                failed = done.failure();
            // One marker line, of no quantity, stamped now.
            QCOMPARE(f.kots.sent.size(), 1);
            QCOMPARE(f.kots.sent[0].kotId, std::optional(kotId));
            QCOMPARE(f.kots.sent[0].item.size(), 1);
            QCOMPARE(f.kots.sent[0].item[0].name, kot::printedMarker);
            QCOMPARE(f.kots.sent[0].item[0].quantity, 0.0);
            const DateTime &stamped = f.kots.sent[0].item[0].createdAt;
            QVERIFY(stamped.isValid() && qAbs(stamped.secsTo(QDateTime::currentDateTime())) < 60);
        } else if (call == "history") {
            const Outcome<Kot> got = awaitTask(kot::kotHistory(kotId, f.kots));
            if (got)
                QCOMPARE(got->item.value(0).name, QStringLiteral("Tea"));
            else
                failed = got.failure();
        } else {
            const Done done = awaitTask(kot::saveBill(bill, f.bills));
            if (!done)
                failed = done.failure();
            QCOMPARE(f.bills.orders, QList<Order>{bill});
        }
        QCOMPARE(f.log, QStringList{asked});
        QCOMPARE(failed.has_value(), refuse);
        if (failed)
            QCOMPARE(failed->backendMessage, std::optional<QString>(QStringLiteral("down")));
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstKotFunctions)
#include "tst_kot_functions.moc"
