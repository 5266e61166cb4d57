// KOT printing and history from the pending-bills cards, against the real backend: what prints since the last
// print, the paper size chosen once, the table number saved with the bill, the marker that records a print, and
// the history sheet. Tickets are read back with poppler.
#include "bills_fixture.h"

#include "pages/kot_print.h"
#include "widgets/custom_text_field2.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace bills;

class TestKotPrint : public QObject {
    Q_OBJECT

    Fixture f;

    QAbstractButton *button(QWidget *in, const char *name)
    {
        return in ? in->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    }

    // A bill on table "-1" whose KOT holds a print and changes since.
    QString billWithKot(const QString &tableNo = QStringLiteral("-1"))
    {
        const QString kotId = f.storeBill(QStringLiteral("2024-03-05 14:07:09.120"), tableNo,
                                          {line(product(QStringLiteral("Tea"), 10), 2)});
        f.storeKot(
            kotId,
            {{"Tea", 2}, {"Coffee", 1}, {"Printed", 0}, {"Tea", 1}, {"Cake", 3}, {"Tea", -1}, {"Coffee", 2}});
        return kotId;
    }

    KotPrintDialog *openPrintDialog(BillingListScreen *screen, const QString &kotId)
    {
        QTest::mouseClick(button(Fixture::cardOf(screen, kotId), "printButton"), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return f.navigator->findChild<KotPrintDialog *>(); }))
            return nullptr;
        return f.navigator->findChild<KotPrintDialog *>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fixture::initTestCase(f);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("poppler-utils (pdftotext, pdfinfo) is required");
    }
    void init() { f.init(); }
    void cleanup() { f.cleanup(); }

    void linesSincePrint_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("lines");
        QTest::newRow("since the marker, latest change first")
            << R"([{"name":"Tea","quantity":2},{"name":"Coffee","quantity":1},{"name":"Printed","quantity":0},
                  {"name":"Tea","quantity":1},{"name":"Cake","quantity":3},{"name":"Tea","quantity":-1},
                  {"name":"Coffee","quantity":2}])"
            << R"([{"name":"Coffee","qty":2},{"name":"Cake","qty":3}])";
        QTest::newRow("no marker: everything")
            << R"([{"name":"Tea","quantity":2},{"name":"Cake","quantity":1},{"name":"Tea","quantity":1}])"
            << R"([{"name":"Tea","qty":3},{"name":"Cake","qty":1}])";
        QTest::newRow("marker last: nothing")
            << R"([{"name":"Tea","quantity":2},{"name":"Printed","quantity":0}])"
            << "[]";
        QTest::newRow("only the newest marker counts")
            << R"([{"name":"Printed","quantity":0},{"name":"Tea","quantity":2},{"name":"Printed","quantity":0},
                  {"name":"Dosa","quantity":1}])"
            << R"([{"name":"Dosa","qty":1}])";
        QTest::newRow("removed since the print: left out")
            << R"([{"name":"Printed","quantity":0},{"name":"Tea","quantity":-2},{"name":"Cake","quantity":1},
                  {"name":"Cake","quantity":-1}])"
            << "[]";
        QTest::newRow("fractions stay fractions, whole stays whole")
            << R"([{"name":"Rice","quantity":0.25},{"name":"Rice","quantity":1},{"name":"Tea","quantity":1},
                  {"name":"Tea","quantity":1}])"
            << R"([{"name":"Tea","qty":2},{"name":"Rice","qty":1.25}])";
        QTest::newRow("fraction sums at quantity precision")
            << R"([{"name":"Rice","quantity":0.1},{"name":"Rice","quantity":0.2},{"name":"Dal","quantity":1.1},
                  {"name":"Dal","quantity":2.2},{"name":"Tea","quantity":0.1},{"name":"Tea","quantity":0.9}])"
            << R"([{"name":"Tea","qty":1.0},{"name":"Dal","qty":3.3},{"name":"Rice","qty":0.3}])";
        QTest::newRow("fractions that cancel out: no line")
            << R"([{"name":"Rice","quantity":0.9},{"name":"Rice","quantity":0.2},{"name":"Rice","quantity":-1.1},
                  {"name":"Dal","quantity":0.1},{"name":"Dal","quantity":0.2},{"name":"Dal","quantity":-0.3}])"
            << "[]";
        QTest::newRow("names match exactly")
            << R"([{"name":"tea","quantity":1},{"name":"Tea","quantity":1},{"name":"Tea ","quantity":1}])"
            << R"([{"name":"Tea ","qty":1},{"name":"Tea","qty":1},{"name":"tea","qty":1}])";
    }

    void linesSincePrint()
    {
        QFETCH(QString, items);
        QFETCH(QString, lines);
        Json out = Json::array();
        for (const Json &l : kot::linesSincePrint(Json::parse(items.toStdString())))
            out.push_back(l);
        QCOMPARE(QString::fromStdString(out.dump()), lines);
    }

    void aLineWithoutAQuantityFailsTheRead()
    {
        QVERIFY_THROWS_EXCEPTION(ReadError,
                                 kot::linesSincePrint(Json::parse(R"([{"name":"Tea","quantity":"2"}])")));
        QVERIFY_THROWS_EXCEPTION(ReadError, kot::linesSincePrint(Json::parse(R"([{"name":"Tea"}])")));
    }

    // Where no viewer takes the ticket, the cashier is told where it was saved.
    void aTicketNoViewerOpensIsToldWhereItIs()
    {
        f.opener.openable = false;
        const QString kotId = billWithKot();
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        typeInto(dialog->field()->lineEdit(), QStringLiteral("12"));
        QTest::mouseClick(button(dialog, "tile58mm"), Qt::LeftButton);
        QTRY_COMPARE(f.opener.opened.size(), 1);
        QTRY_COMPARE(f.snackText(),
                     QStringLiteral("Saved to ") + QDir::toNativeSeparators(f.opener.opened[0]));
        QVERIFY(QFile::exists(f.opener.opened[0]));
    }

    void aTileStoresItsSizePrintsAndRecords_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("width");
        QTest::newRow("58mm") << "tile58mm"
                              << "57mm"
                              << "161.57";
        QTest::newRow("80mm") << "tile80mm"
                              << "80mm"
                              << "226.77";
    }

    void aTileStoresItsSizePrintsAndRecords()
    {
        QFETCH(QString, tile);
        QFETCH(QString, stored);
        QFETCH(QString, width);
        const QString kotId = billWithKot();
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        // "-1" is no table: the field starts empty, and the sizes are offered as no size is stored yet.
        QCOMPARE(dialog->field()->text(), QString());
        QVERIFY(!button(dialog, "submitButton"));
        QCOMPARE(button(dialog, "tile58mm")->text(), QStringLiteral("58mm"));
        typeInto(dialog->field()->lineEdit(), QStringLiteral("12"));
        f.server->proxy().clearRequests();

        QTest::mouseClick(button(dialog, tile.toLatin1().constData()), Qt::LeftButton);
        QTRY_VERIFY(!f.navigator->findChild<KotPrintDialog *>());
        QCOMPARE(QSettings().value(preferences::defaultKot).toString(), stored);
        const ScriptedRequest *put = f.lastRequest("PUT", "/api/v1/billingorder/");
        QVERIFY(put);
        QCOMPARE(text(put->json().at("tableNo")), QStringLiteral("12"));
        QCOMPARE(f.storedBills().value(0).tableNo, QStringLiteral("12"));

        QTRY_COMPARE(f.opener.opened.size(), 1);
        QVERIFY(f.opener.opened[0].endsWith(QStringLiteral("/KOT.pdf")));
        QCOMPARE(pdfWidth(f.opener.opened[0]), width);
        const QString ticket = pdfText(f.opener.opened[0]);
        QVERIFY2(ticket.contains(QStringLiteral("Chai Point")), qPrintable(ticket));
        QVERIFY2(ticket.contains(QStringLiteral("Table No: 12")), qPrintable(ticket));
        QVERIFY2(ticket.contains(QRegularExpression(QStringLiteral("Coffee\\s+2\\n.*Cake\\s+3"),
                                                    QRegularExpression::DotMatchesEverythingOption)),
                 qPrintable(ticket));
        QVERIFY2(!ticket.contains(QStringLiteral("Tea")), qPrintable(ticket));

        // The print is recorded once the ticket is written, so the next print starts after it.
        QTRY_COMPARE(f.storedKot(kotId).size(), 8);
        QCOMPARE(f.storedKot(kotId).last(), (QPair<QString, double>{QStringLiteral("Printed"), 0.0}));
        QVERIFY(awaitOk(kot::getKotData(kotId)).isEmpty());
        // The list reloaded after the dialog.
        QTRY_VERIFY(f.lastRequest("GET", "/api/v1/billingOrder/all"));
    }

    void aStoredSizePrintsOnSubmitOrEnter()
    {
        QSettings().setValue(preferences::defaultKot, QStringLiteral("80mm"));
        const QString kotId = billWithKot(QStringLiteral("4"));
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("4"));
        QVERIFY(!button(dialog, "tile58mm"));
        QVERIFY(button(dialog, "submitButton"));
        QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!f.navigator->findChild<KotPrintDialog *>());
        QTRY_COMPARE(f.opener.opened.size(), 1);
        QCOMPARE(pdfWidth(f.opener.opened[0]), QStringLiteral("226.77"));
        QTRY_COMPARE(f.storedKot(kotId).last().first, QStringLiteral("Printed"));

        // Printed again straight away: an empty ticket, and one more marker.
        dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        QTest::mouseClick(button(dialog, "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(f.opener.opened.size(), 2);
        const QString ticket = pdfText(f.opener.opened[1]);
        QVERIFY2(!ticket.contains(QStringLiteral("Coffee")) && ticket.contains(QStringLiteral("Table No: 4")),
                 qPrintable(ticket));
        QTRY_COMPARE(f.storedKot(kotId).size(), 9);
    }

    void enterWithoutAStoredSizeOnlySavesTheTable()
    {
        const QString kotId = billWithKot();
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        f.server->proxy().clearRequests();
        QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!f.navigator->findChild<KotPrintDialog *>());
        // An empty field saves the table number "".
        QCOMPARE(text(f.lastRequest("PUT", "/api/v1/billingorder/")->json().at("tableNo")), QString());
        QVERIFY(!QSettings().contains(preferences::defaultKot));
        QVERIFY(f.opener.opened.isEmpty());
        QVERIFY(!f.lastRequest("PUT", "/api/v1/kot/"));
        QVERIFY(!f.lastRequest("GET", "/api/v1/kot/"));
    }

    void withoutAKotNothingPrintsButTheTableIsSaved()
    {
        const QString kotId = f.storeBill(QStringLiteral("k1"), QStringLiteral("3"),
                                          {line(product(QStringLiteral("Tea"), 10), 1)});
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        f.server->proxy().clearRequests();
        QTest::mouseClick(button(dialog, "tile80mm"), Qt::LeftButton);
        QTRY_VERIFY(!f.navigator->findChild<KotPrintDialog *>());
        QTRY_VERIFY(logged(QStringLiteral("nothing printed")));
        QCOMPARE(text(f.lastRequest("PUT", "/api/v1/billingorder/")->json().at("tableNo")),
                 QStringLiteral("3"));
        QVERIFY(f.opener.opened.isEmpty());
        QVERIFY(!f.lastRequest("PUT", "/api/v1/kot/"));
    }

    void aFailedBillUpdateKeepsTheDialogWhileThePrintGoesOn()
    {
        const QString kotId = billWithKot(QStringLiteral("5"));
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        f.server->proxy().on("PUT", "/api/v1/billingorder/2024-03-05%2014%3A07%3A09.120",
                             ScriptedReply::json(500, R"({"message":"down"})"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("table number could not be saved")));
        QTest::mouseClick(button(dialog, "tile58mm"), Qt::LeftButton);
        QTRY_COMPARE(f.opener.opened.size(), 1);
        QTRY_COMPARE(f.storedKot(kotId).last().first, QStringLiteral("Printed"));
        QTRY_VERIFY(!dialog->busy());
        QVERIFY(f.navigator->isTopRoute(dialog));
        QCOMPARE(f.storedBills().value(0).tableNo, QStringLiteral("5"));
    }

    void aFailedShopLookupPrintsWithoutTheShop()
    {
        QSettings().setValue(preferences::defaultKot, QStringLiteral("57mm"));
        const QString kotId = billWithKot();
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        KotPrintDialog *dialog = openPrintDialog(screen, kotId);
        QVERIFY(dialog);
        f.server->proxy().on("GET", "/api/v1/me", ScriptedReply::json(500, R"({"message":"down"})"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("signed-in shop could not be read")));
        QTest::mouseClick(button(dialog, "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(f.opener.opened.size(), 1);
        const QString ticket = pdfText(f.opener.opened[0]);
        QVERIFY2(ticket.startsWith(QStringLiteral("KOT")) && !ticket.contains(QStringLiteral("Chai Point"))
                     && ticket.contains(QStringLiteral("Cake")),
                 qPrintable(ticket));
        // Only the dialog closed: the list is still there.
        QTRY_COMPARE(f.navigator->topPage(), screen);
        QCOMPARE(f.navigator->depth(), 2);
        QTRY_COMPARE(f.storedKot(kotId).last().first, QStringLiteral("Printed"));
    }

    void historyShowsEveryLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("closingSpace");
        QTest::newRow("4 lines") << 4 << true;
        QTest::newRow("5 lines") << 5 << false;
    }

    void historyShowsEveryLine()
    {
        QFETCH(int, count);
        QFETCH(bool, closingSpace);
        const QString kotId = f.storeBill(QStringLiteral("k1"), QStringLiteral("1"),
                                          {line(product(QStringLiteral("Tea"), 10), 1)});
        const QList<QPair<QString, double>> all{
            {"Tea", 2}, {"Printed", 0}, {"Tea", -1}, {"Rice", 0.5}, {"Cake", 3}};
        f.storeKot(kotId, all.mid(0, count));
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        QTest::mouseClick(button(Fixture::cardOf(screen, kotId), "historyButton"), Qt::LeftButton);
        QTRY_VERIFY(f.navigator->findChild<KotHistorySheet *>());
        auto *sheet = f.navigator->findChild<KotHistorySheet *>();
        const QStringList rows{"Tea x 2.0", " KOT Printed at", "Tea x -1.0", "Rice x 0.5", "Cake x 3.0"};
        QCOMPARE(sheet->rowTexts(), rows.mid(0, count));
        QCOMPARE(bool(sheet->findChild<QWidget *>(QStringLiteral("kotHistoryEnd"))), closingSpace);
        QVERIFY(sheet->findChildren<QLabel *>().size() > count);
        bool dated = false;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            dated = dated || label->text() == QStringLiteral("5.3.2024 | 9:05 PM");
        QVERIFY(dated);
    }

    void noHistorySheetWithoutAKot()
    {
        const QString kotId = f.storeBill(QStringLiteral("k1"), QStringLiteral("1"),
                                          {line(product(QStringLiteral("Tea"), 10), 1)});
        BillingListScreen *screen = f.openList();
        QVERIFY(screen);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("KOT history could not be read")));
        QTest::mouseClick(button(Fixture::cardOf(screen, kotId), "historyButton"), Qt::LeftButton);
        QTRY_VERIFY(f.lastRequest("GET", "/api/v1/kot/"));
        QTRY_COMPARE(f.snackText(), QStringLiteral("KOT not found"));
        QVERIFY(!f.navigator->findChild<KotHistorySheet *>());
        QCOMPARE(f.navigator->topPage(), screen);
    }
};

VANTREL_TEST_MAIN(TestKotPrint)
#include "tst_kot_print.moc"
