// The share dialog over a checkout stand-in: which document "Print" makes and how it is numbered,
// when the dialog goes back to the first screen, and what the WhatsApp number dialog sends. The
// counts come from a scripted backend; documents and addresses go to recorders.
#include "records.h"
#include "screen_fixture.h"
#include "services/detach.h"

#include "app/navigator.h"
#include "blocs/checkout/share_order.h"
#include "pages/preferences_page.h"
#include "platform/animation_view.h"
#include "platform/file_opener.h"
#include "platform/url_opener.h"
#include "recording_opener.h"
#include "scripted_responder.h"
#include "services/api_v1.h"
#include "test_main.h"
#include "widgets/page.h"
#include "widgets/share_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

using RecordingFileOpener = RecordingOpener;

// Records each URL instead of opening it; canOpen and open always report success, so the dialog's
// send path runs to the end, and sentMessage reads what was recorded.
struct RecordingUrlOpener : platform::UrlOpener {
    QList<QUrl> opened;
    bool canOpen(const QUrl &) override { return true; }
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

// The single product on the order: price 118 against a purchase price of 100, untaxed. The fixed
// totals in value() (100.00 base, 18.00 GST, 118.00 total) are written to agree with it.
Product tea() { return ProductRecord(QStringLiteral("Tea")).price(118).purchase(100).untaxed(); }

// One payment entry as a JSON object with a mode and an amount. It is used for the dialog's
// payment rows and for a viewed order's own modes of payment.
Json payment(const char *mode, int amount) { return Json{{"mode", mode}, {"amount", amount}}; }

// The checkout screen below the dialog, and the value it hands the dialog.
class FakeCheckout : public Page {
public:
    // Starts with one tea at quantity 1 and the shop "Screen Shop". whatsappSend checks that this
    // shop name does not reach the message, because the user passed to open() wins.
    FakeCheckout() : Page(QStringLiteral("Checkout"))
    {
        setObjectName(QStringLiteral("checkout"));
        OrderItemInput line;
        line.product = tea();
        line.quantity = 1;
        theOrder.orderItems = {line};
        shop.businessName = QStringLiteral("Screen Shop");
    }

    // Tests set these before open(). value() reads them only when the dialog is opened, so a
    // change made afterwards does not reach the dialog.
    OrderType type = OrderType::sale;
    Order theOrder;
    bool viewOnly = false;
    bool convert = false;
    User shop;

    // Builds the value handed to openShareModal from the fields above, plus fixed strings for the
    // stamp, DL number and totals. The single Cash 118 payment row is what whatsappSend looks for
    // as "Cash : 118" when the entries are rebuilt.
    ShareOrder value() const
    {
        ShareOrder v;
        v.orderType = type;
        v.order = theOrder;
        v.viewOnly = viewOnly;
        v.convertToSale = convert;
        v.shop = shop;
        v.dlNumber = QStringLiteral("DL-7");
        v.timeStamp = QStringLiteral("05032024140709");
        v.totalPrice = QStringLiteral("118.00");
        v.totalgstPrice = QStringLiteral("18.00");
        v.totalbasePrice = QStringLiteral("100.00");
        v.totalDiscount = QStringLiteral("0.00");
        v.rowPayments = QList<Json>{payment("Cash", 118)};
        return v;
    }
};

// Awaits the dialog's task and then sets the shared flag. The flag is shared because the coroutine
// is detached and may finish after the opening helper has returned. open() makes a fresh flag each
// time, so an earlier dialog cannot mark a later one as ended.
QCoro::Task<> recordEnd(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

// Which page width the last opened PDF has. It is none when no file was opened, when pdfinfo
// fails, or when the width matches no known size.
enum class Doc { none, a4, mm80, mm57 };

} // namespace

// Lets the enums travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(OrderType)
Q_DECLARE_METATYPE(Doc)

class TestShareDialog : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Created once in initTestCase with this test object as parent. Each init() resets it and
    // scripts it again.
    ScriptedResponder *responder = nullptr;
    // The recorders are installed as the platform file and URL openers for the whole run, and are
    // cleared before each test.
    RecordingFileOpener files;
    RecordingUrlOpener urls;
    // Rebuilt in every init() and destroyed in cleanup(), which tears down every page and dialog
    // on it.
    std::unique_ptr<Navigator> navigator;
    // A QPointer because returning to the first screen can delete the checkout page. sizeChooser
    // waits for it to become null.
    QPointer<FakeCheckout> checkout;
    std::shared_ptr<bool> dialogEnded;

    // Searches the whole navigator tree by object name. It returns null once a widget is gone,
    // which the tests use to tell that the chooser, the timer or a title is absent.
    template <class T = QWidget> T *find(const QString &name) const
    {
        return navigator->findChild<T *>(name);
    }
    QWidget *shareDialog() const { return find(QStringLiteral("shareDialog")); }

    // A failed check here returns only from this helper. The calling slot carries on, but the test
    // is already recorded as failed.
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isVisible(), qPrintable(name));
        button->click();
    }

    // Falls back to the business name "Chai Point" when the given user has none. It then starts
    // the dialog detached, with the checkout's current value. The checks that follow need the
    // dialog on top of the navigator as soon as openShareModal is called, before any event
    // processing.
    void open(bool saved, User user = {})
    {
        if (!user.businessName)
            user.businessName = QStringLiteral("Chai Point");
        dialogEnded = std::make_shared<bool>(false);
        detach(recordEnd(openShareModal(checkout, checkout->value(), user, saved), dialogEnded),
               "the share dialog; its end is recorded in dialogEnded");
        QVERIFY(shareDialog());
        QCOMPARE(navigator->top(), shareDialog());
    }

    // The delayed way back to the first screen, while it is pending.
    QTimer *backTimer() const { return find<QTimer>(QStringLiteral("backToFirst")); }

    // Returns an empty string if the tool does not finish within 30 seconds or exits non-zero.
    // simplified() folds line breaks and runs of spaces into single spaces, so text that wraps
    // across layout lines reads as one line with spaces.
    static QString runTool(const QString &tool, const QStringList &arguments)
    {
        QProcess p;
        p.start(tool, arguments);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    // The document last opened, told apart by its page width.
    Doc lastDocument() const
    {
        // Nothing opened yet, so nothing to measure.
        if (files.opened.isEmpty())
            return Doc::none;
        const QString info = runTool(QStringLiteral("pdfinfo"), {files.opened.last()});
        const QRegularExpression size(QStringLiteral("Page size: ([0-9.]+) x"));
        const double width = size.match(info).captured(1).toDouble();
        if (qAbs(width - 595.28) < 0.5)
            return Doc::a4;
        if (qAbs(width - 226.77) < 0.5)
            return Doc::mm80;
        if (qAbs(width - 161.57) < 0.5)
            return Doc::mm57;
        return Doc::none;
    }

    QString lastDocumentText() const
    {
        return files.opened.isEmpty()
                   ? QString()
                   : runTool(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), files.opened.last(), QStringLiteral("-")});
    }

    // An index of -1 means the most recent URL. Fully decoding the text item gives back characters
    // such as "&" in "Chai & Co", newlines and "₹" as they were sent.
    QString sentMessage(int index = -1) const
    {
        const QUrl url = urls.opened.at(index < 0 ? urls.opened.size() - 1 : index);
        return QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    }

    // A null string removes the key, so the dialog sees no stored choice. A non-null empty string
    // is stored as an empty value instead.
    void setDefaultBill(const QString &size)
    {
        if (size.isNull())
            QSettings().remove(preferences::defaultBill);
        else
            QSettings().setValue(preferences::defaultBill, size);
    }

private Q_SLOTS:
    // Test mode and a temporary settings path keep preferences out of the real user settings for
    // this application name.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(settingsDir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("vantrel-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_share_dialog"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Only pdftotext is looked up here, although lastDocument also runs pdfinfo.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("poppler-utils (pdftotext, pdfinfo) is required");
        // Both openers stay installed until cleanupTestCase puts null back.
        platform::FileOpener::setInstance(&files);
        platform::UrlOpener::setInstance(&urls);
        responder = new ScriptedResponder(this);
    }

    void cleanupTestCase()
    {
        platform::FileOpener::setInstance(nullptr);
        platform::UrlOpener::setInstance(nullptr);
    }

    // Every test starts from empty settings and recorders, with counts of 41 sales, 7 purchases
    // and 3 estimates. The stack is /home, /sale, /checkout, so depth is 3 with the checkout on
    // top and 4 once the dialog is open.
    void init()
    {
        QSettings().clear();
        files.opened.clear();
        urls.opened.clear();
        ApiV1Service::setBackendOrigin(responder->origin());
        responder->reset();
        responder->on("GET", "/api/v1/salesNum", ScriptedReply::json(200, R"({"numSales":41})"));
        responder->on("GET", "/api/v1/purchasesNum", ScriptedReply::json(200, R"({"numPurchases":7})"));
        responder->on("GET", "/api/v1/estimatesNum", ScriptedReply::json(200, R"({"numEstimates":3})"));

        // Only /checkout builds a FakeCheckout; every other route gets a plain Page named after
        // it. The window is 1100 by 760.
        navigator = ScreenFixture::mount(
            [](const QString &name, const std::any &) -> std::unique_ptr<QWidget> {
                if (name == QLatin1String("/checkout"))
                    return std::make_unique<FakeCheckout>();
                return std::make_unique<Page>(name);
            },
            {1100, 760});
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        auto home = navigator->push(QStringLiteral("/home"));
        auto entry = navigator->push(QStringLiteral("/sale"));
        auto page = navigator->push(QStringLiteral("/checkout"));
        checkout = dynamic_cast<FakeCheckout *>(navigator->top());
        QVERIFY(checkout);
    }

    void cleanup() { navigator.reset(); }

    // A stored "57mm" or "80mm" gives that roll for sales and purchases. An estimate always gets
    // A4, even with "57mm" stored. Only a saved order printed as stored A4 schedules the way back
    // to the first screen.
    void printChoice_data()
    {
        QTest::addColumn<OrderType>("type");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("defaultBill"); // null: never chosen
        QTest::addColumn<Doc>("document");
        QTest::addColumn<bool>("backToFirst");

        QTest::newRow("57mm saved") << OrderType::sale << true << "57mm" << Doc::mm57 << false;
        QTest::newRow("80mm saved") << OrderType::sale << true << "80mm" << Doc::mm80 << false;
        QTest::newRow("80mm purchase") << OrderType::purchase << false << "80mm" << Doc::mm80 << false;
        QTest::newRow("A4 saved") << OrderType::sale << true << "A4" << Doc::a4 << true;
        QTest::newRow("A4 unsaved") << OrderType::sale << false << "A4" << Doc::a4 << false;
        QTest::newRow("estimate ignores 57mm") << OrderType::estimate << true << "57mm" << Doc::a4 << true;
        QTest::newRow("estimate, never chosen")
            << OrderType::estimate << false << QString() << Doc::a4 << false;
    }

    void printChoice()
    {
        QFETCH(OrderType, type);
        QFETCH(bool, saved);
        QFETCH(QString, defaultBill);
        QFETCH(Doc, document);
        QFETCH(bool, backToFirst);
        setDefaultBill(defaultBill);
        checkout->type = type;
        // Settings and order type must be in place before open(), because the dialog receives the
        // value at that moment.
        open(saved);

        click(QStringLiteral("sharePrint"));
        // QTRY polls, because the counts arrive asynchronously before the PDF is written.
        QTRY_COMPARE(files.opened.size(), 1);
        QCOMPARE(lastDocument(), document);
        QVERIFY(!find(QStringLiteral("billSizeChooser")));
        // A4 leaves three lines in the responder's log, and a roll leaves two.
        QCOMPARE(responder->lines().size(), document == Doc::a4 ? 3 : 2);
        if (backToFirst) {
            QVERIFY(backTimer());
            // The stored-A4 way back waits 400 ms. The close gesture in closing() uses 50 ms.
            QCOMPARE(backTimer()->interval(), 400);
            QTRY_COMPARE(navigator->depth(), 1);
            QTRY_VERIFY(*dialogEnded);
        } else {
            QVERIFY(!backTimer());
            QCOMPARE(navigator->top(), shareDialog());
        }
    }

    // "Letter" is not one of the handled sizes. Print then asks for no count, writes no file,
    // starts no timer, and leaves the share dialog on top.
    void otherStoredSizePrintsNothing()
    {
        setDefaultBill(QStringLiteral("Letter"));
        open(true);
        click(QStringLiteral("sharePrint"));
        // One pass of the event loop, so any queued request would already show in the log.
        QCoreApplication::processEvents();
        QVERIFY(responder->requests().isEmpty());
        QVERIFY(files.opened.isEmpty());
        QVERIFY(!backTimer());
        QCOMPARE(navigator->top(), shareDialog());
    }

    // The chooser's "58mm" caption yields the same roll width as a stored "57mm".
    void sizeChooser_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<Doc>("document");
        for (bool saved : {true, false}) {
            const char *form = saved ? "saved" : "unsaved";
            QTest::addRow("58mm %s", form) << "58mm" << saved << Doc::mm57;
            QTest::addRow("80mm %s", form) << "80mm" << saved << Doc::mm80;
            QTest::addRow("A4 %s", form) << "A4" << saved << Doc::a4;
        }
    }

    // init() cleared the settings, so with no stored size, Print opens the chooser. Its three
    // buttons must appear in this order.
    void sizeChooser()
    {
        QFETCH(QString, choice);
        QFETCH(bool, saved);
        QFETCH(Doc, document);
        open(saved);
        click(QStringLiteral("sharePrint"));
        QWidget *chooser = find(QStringLiteral("billSizeChooser"));
        QVERIFY(chooser);
        QStringList captions;
        for (auto *row : chooser->findChildren<QAbstractButton *>())
            captions << row->text();
        QCOMPARE(captions, (QStringList{"58mm", "80mm", "A4"}));

        click(QStringLiteral("billSize:") + choice);
        // Choosing A4 for a saved order returns at once, without the 400 ms timer. The page is
        // deleted while the counts are still pending.
        if (saved && document == Doc::a4) {
            // The A4 invoice is not waited for: back at once, and the invoice still comes out although the
            // checkout screen and its state holder are gone by the time its counts arrive.
            QCOMPARE(navigator->depth(), 1);
            QTRY_VERIFY(checkout.isNull());
        }
        QTRY_COMPARE(files.opened.size(), 1);
        QCOMPARE(lastDocument(), document);
        QVERIFY(!backTimer());
        // A saved order ends the dialog at the first screen. An unsaved one keeps the share dialog
        // on top with the chooser closed.
        if (saved) {
            QTRY_COMPARE(navigator->depth(), 1);
            QTRY_VERIFY(*dialogEnded);
        } else {
            QTRY_COMPARE(navigator->top(), shareDialog());
            QVERIFY(!find(QStringLiteral("billSizeChooser")));
        }
        QSettings store;
        QVERIFY(!store.contains(preferences::defaultBill)); // the choice is not stored
    }

    // A click in the corner of the chooser's overlay (its grandparent widget) dismisses the choice
    // without asking for counts or writing a file. The share dialog stays on top.
    void chooserClosedOutsideMakesNothing()
    {
        open(true);
        click(QStringLiteral("sharePrint"));
        QWidget *chooser = find(QStringLiteral("billSizeChooser"));
        QVERIFY(chooser);
        QWidget *overlay = chooser->parentWidget()->parentWidget();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(navigator->top(), shareDialog());
        QCoreApplication::processEvents();
        QVERIFY(responder->requests().isEmpty());
        QVERIFY(files.opened.isEmpty());
    }

    // An unsaved order shows the count plus one (41 becomes 42, 7 becomes 8, 3 becomes 4). A saved
    // one shows the count as it is (7). A viewed order shows its own invoice number, 17. A sale
    // return shows the time stamp instead.
    void numbering_data()
    {
        QTest::addColumn<OrderType>("type");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("defaultBill");
        QTest::addColumn<QString>("expected");

        // Counts: 41 sales, 7 purchases, 3 estimates.
        QTest::newRow("A4 unsaved sale") << OrderType::sale << false << false << "A4"
                                         << "Invoice No: 42";
        QTest::newRow("A4 saved sale") << OrderType::sale << true << false << "A4"
                                       << "Invoice No: 41";
        QTest::newRow("A4 stored sale viewed") << OrderType::sale << false << true << "A4"
                                               << "Invoice No: 17";
        QTest::newRow("A4 unsaved purchase") << OrderType::purchase << false << false << "A4"
                                             << "Invoice No: 8";
        // The empty string here is not null, so setDefaultBill stores an empty value. The estimate
        // still comes out as A4.
        QTest::newRow("A4 new estimate") << OrderType::estimate << false << false << ""
                                         << "Estimate No: 4";
        QTest::newRow("80mm unsaved sale") << OrderType::sale << false << false << "80mm"
                                           << "Invoice No: 42";
        QTest::newRow("80mm stored sale viewed") << OrderType::sale << false << true << "80mm"
                                                 << "Invoice No: 17";
        QTest::newRow("57mm saved purchase") << OrderType::purchase << true << false << "57mm"
                                             << "Invoice No: 7";
        // The stamp is too long for its cell on the roll and wraps around the date.
        QTest::newRow("80mm sale return") << OrderType::saleReturn << false << false << "80mm"
                                          << "Invoice No: 0503202 .* 4140709";
    }

    void numbering()
    {
        QFETCH(OrderType, type);
        QFETCH(bool, saved);
        QFETCH(bool, viewOnly);
        QFETCH(QString, defaultBill);
        QFETCH(QString, expected);
        setDefaultBill(defaultBill);
        checkout->type = type;
        checkout->viewOnly = viewOnly;
        // The number has to be in the order before open(), because value() copies the order into
        // the dialog's input at that moment.
        if (viewOnly)
            checkout->theOrder.invoiceNum = QStringLiteral("17");
        open(saved);
        click(QStringLiteral("sharePrint"));
        QTRY_COMPARE(files.opened.size(), 1);
        const QString text = lastDocumentText();
        QVERIFY2(text.contains(QRegularExpression(expected)), qPrintable(text));
    }

    // Each row makes one count endpoint answer 500. The last row has no stored size and reaches
    // the count through the chooser.
    void failedCountMakesNoDocument_data()
    {
        QTest::addColumn<QString>("defaultBill");
        QTest::addColumn<QByteArray>("failing");
        QTest::newRow("A4, estimates count") << "A4" << QByteArray("/api/v1/estimatesNum");
        QTest::newRow("80mm, purchases count") << "80mm" << QByteArray("/api/v1/purchasesNum");
        QTest::newRow("chooser 58mm, sales count") << "" << QByteArray("/api/v1/salesNum");
    }

    void failedCountMakesNoDocument()
    {
        QFETCH(QString, defaultBill);
        QFETCH(QByteArray, failing);
        // Turns the empty column value into a null string, so the key is removed and Print shows
        // the chooser.
        setDefaultBill(defaultBill.isEmpty() ? QString() : defaultBill);
        responder->on("GET", failing, ScriptedReply::json(500, R"({"message":"counts are down"})"));
        open(true);
        click(QStringLiteral("sharePrint"));
        if (defaultBill.isEmpty())
            click(QStringLiteral("billSize:58mm"));
        // Waits until the failing request was actually made, so the checks below cannot pass
        // merely because nothing has happened yet.
        QTRY_VERIFY(responder->lines().contains(QStringLiteral("GET ") + QString::fromLatin1(failing)));
        QTRY_COMPARE(navigator->top(), shareDialog());
        QCoreApplication::processEvents();
        QVERIFY(files.opened.isEmpty());
        QVERIFY(!backTimer());
        // Depth 4 means home, sale, checkout and the dialog: nothing was popped.
        QCOMPARE(navigator->depth(), 4);
    }

    // Six rows: saved and unsaved, each closed by the icon, by Escape, or by a click outside.
    void closing_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("gesture");
        for (bool saved : {true, false})
            for (const char *gesture : {"icon", "escape", "outside"})
                QTest::addRow("%s, %s", saved ? "saved" : "unsaved", gesture)
                    << saved << QString::fromLatin1(gesture);
    }

    void closing()
    {
        QFETCH(bool, saved);
        QFETCH(QString, gesture);
        open(saved);
        QWidget *dialog = shareDialog();
        if (gesture == QLatin1String("icon")) {
            click(QStringLiteral("shareClose"));
        } else if (gesture == QLatin1String("escape")) {
            // Escape is sent to the focused widget, so the test first waits until focus is inside
            // the dialog.
            QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget())
                        || QApplication::focusWidget() == dialog);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // A click outside the share dialog does not close it and does not end its task, so
            // this row stops here.
            QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
            QCoreApplication::processEvents();
            QCOMPARE(navigator->top(), dialog);
            QVERIFY(!*dialogEnded);
            return;
        }
        // Closing pops only the dialog, back to the checkout at depth 3. A saved order then
        // returns to /home after the 50 ms timer.
        QCOMPARE(navigator->depth(), 3);
        QCOMPARE(navigator->top(), checkout.data());
        QTRY_VERIFY(*dialogEnded);
        if (saved) {
            QVERIFY(backTimer());
            QCOMPARE(backTimer()->interval(), 50);
            QTRY_COMPARE(navigator->depth(), 1);
            QCOMPARE(navigator->topRouteName(), QStringLiteral("/home"));
        } else {
            QVERIFY(!backTimer());
        }
    }

    // A title appears only in the unsaved or view-only forms. The message and the check animation
    // appear only when the order is saved, with the text chosen by type, estimate number and
    // conversion.
    void savedAndUnsavedForms_data()
    {
        QTest::addColumn<OrderType>("type");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("estimateNum");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("message"); // empty: the unsaved form

        QTest::newRow("sale saved") << OrderType::sale << true << false << "" << false << false
                                    << "Order created successfully";
        QTest::newRow("sale return saved")
            << OrderType::saleReturn << true << false << "" << false << false << "Order created successfully";
        QTest::newRow("new estimate") << OrderType::estimate << true << false << "" << false << false
                                      << "Estimate created successfully";
        QTest::newRow("estimate converted")
            << OrderType::estimate << true << false << "5" << true << false << "Estimate converted to Sale";
        QTest::newRow("estimate updated") << OrderType::estimate << true << false << "5" << false << false
                                          << "Estimate updated successfully";
        QTest::newRow("saved, view-only")
            << OrderType::sale << true << true << "" << false << true << "Order created successfully";
        QTest::newRow("unsaved") << OrderType::sale << false << false << "" << false << true << "";
        QTest::newRow("unsaved, view-only") << OrderType::sale << false << true << "" << false << true << "";
    }

    void savedAndUnsavedForms()
    {
        QFETCH(OrderType, type);
        QFETCH(bool, saved);
        QFETCH(bool, viewOnly);
        QFETCH(QString, estimateNum);
        QFETCH(bool, convert);
        QFETCH(bool, titled);
        QFETCH(QString, message);
        checkout->type = type;
        checkout->viewOnly = viewOnly;
        checkout->convert = convert;
        // A non-empty estimate number marks an existing estimate, which gives "updated" or
        // "converted" instead of "created".
        if (!estimateNum.isEmpty())
            checkout->theOrder.estimateNum = estimateNum;
        open(saved);

        auto *title = find<QLabel>(QStringLiteral("shareTitle"));
        QCOMPARE(bool(title), titled);
        if (title)
            QCOMPARE(title->text(), QStringLiteral("Share Invoice"));
        auto *shown = find<QLabel>(QStringLiteral("shareMessage"));
        auto *check = find<platform::AnimationView>(QStringLiteral("shareAnimation"));
        QCOMPARE(bool(shown), !message.isEmpty());
        QCOMPARE(bool(check), !message.isEmpty());
        if (shown)
            QCOMPARE(shown->text(), message);
        auto *print = find<QWidget>(QStringLiteral("sharePrint"));
        auto *whatsapp = find<QWidget>(QStringLiteral("shareWhatsApp"));
        // The Print and WhatsApp buttons must sit side by side, with equal width and the same top
        // edge.
        QTRY_VERIFY(print->isVisible() && whatsapp->isVisible());
        QCOMPARE(print->width(), whatsapp->width());
        QCOMPARE(print->y(), whatsapp->y());
    }

    // The animation is ours: a green disc that grows in, then a white check drawn over it, played once.
    void checkAnimationPlaysOnce()
    {
        // Frame 0 must be transparent at the centre. In the last frame the disc must be green at
        // (75, 60) and the stroke white at (66, 98).
        open(true);
        auto *check = find<platform::AnimationView>(QStringLiteral("shareAnimation"));
        QVERIFY(check);
        QVERIFY(check->isLoaded());
        QCOMPARE(check->size(), QSize(150, 150));
        QVERIFY(check->frameCount() > 1);
        QSignalSpy finished(check, &platform::AnimationView::finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QVERIFY(!check->isPlaying());
        QCOMPARE(check->currentFrame(), check->frameCount() - 1);

        const QImage first = check->renderFrame(0, QSize(150, 150));
        const QImage last = check->renderFrame(check->frameCount() - 1, QSize(150, 150));
        QCOMPARE(qAlpha(first.pixel(75, 75)), 0);
        const QColor disc = last.pixelColor(75, 60);
        QVERIFY2(disc.green() > 150 && disc.red() < 120 && disc.blue() < 120, qPrintable(disc.name()));
        QCOMPARE(last.pixelColor(66, 98), QColor(Qt::white)); // on the stroke's corner
    }

    // Yes rebuilds the payment entries from the rows (Cash : 118). Enter sends "null" for a new
    // sale. A viewed sale keeps its own UPI 50 entry either way.
    void whatsappSend_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<bool>("pressYes");
        QTest::addColumn<int>("rebuilt");
        QTest::addColumn<QString>("payments");

        QTest::newRow("Yes rebuilds the entries") << false << true << 1 << "Payment Method: Cash : 118";
        QTest::newRow("Enter sends them as they are") << false << false << 0 << "Payment Method: null";
        QTest::newRow("viewed sale: Yes keeps its own") << true << true << 0 << "Payment Method: UPI : 50";
        QTest::newRow("viewed sale: Enter") << true << false << 0 << "Payment Method: UPI : 50";
    }

    void whatsappSend()
    {
        QFETCH(bool, viewOnly);
        QFETCH(bool, pressYes);
        QFETCH(int, rebuilt);
        QFETCH(QString, payments);
        checkout->viewOnly = viewOnly;
        // Only a viewed order carries its own modes of payment.
        if (viewOnly)
            checkout->theOrder.modeOfPayment = QList<Json>{payment("UPI", 50)};
        User user;
        user.businessName = QStringLiteral("Chai & Co");
        open(false, user);
        click(QStringLiteral("shareWhatsApp"));
        auto *field = find<QLineEdit>(QStringLiteral("whatsappNumberField"));
        QVERIFY(field);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->placeholderText(), QStringLiteral("Enter 10-digit number"));
        // The spaces around the number are typed on purpose. The URL must come out without them
        // and with 91 in front.
        QTest::keyClicks(field, QStringLiteral(" 9876543210 "));
        if (pressYes)
            click(QStringLiteral("whatsappYes"));
        else
            QTest::keyClick(field, Qt::Key_Return);

        // Exactly one URL, so neither Yes nor Return sends twice.
        QCOMPARE(urls.opened.size(), 1);
        const QUrl url = urls.opened.first();
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://wa.me/919876543210"));
        const QString text = sentMessage();
        QVERIFY2(text.contains(payments), qPrintable(text));
        // The payment rows' entries go only when "Yes" asks for them.
        QCOMPARE(text.contains(QStringLiteral("Cash : 118")), rebuilt == 1);
        // The shop handed to the dialog, not the screen's own.
        QVERIFY2(text.contains(QStringLiteral("Customer Name: Chai & Co\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Subtotal: ₹ 100.00")));

        // The number dialog stays for a further number; Cancel closes it and leaves the share dialog.
        QCOMPARE(navigator->top(), find(QStringLiteral("whatsappNumberDialog")));
        // Cancel closes only the number dialog.
        click(QStringLiteral("whatsappCancel"));
        QCOMPARE(navigator->top(), shareDialog());
    }

    // Each row must be refused: wrong length, letters, an inner blank, a sign, or digits from
    // another script.
    void whatsappNumberMustBeTenDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nine digits") << "987654321";
        QTest::newRow("eleven digits") << "98765432101";
        QTest::newRow("letters") << "98765432ab";
        QTest::newRow("blank inside") << "98765 4321";
        QTest::newRow("sign") << "+987654321";
        QTest::newRow("other digits") << QStringLiteral("٩٨٧٦٥٤٣٢١٠");
    }

    void whatsappNumberMustBeTenDigits()
    {
        QFETCH(QString, typed);
        open(true);
        click(QStringLiteral("shareWhatsApp"));
        auto *field = find<QLineEdit>(QStringLiteral("whatsappNumberField"));
        QVERIFY(field);
        // The text is set directly rather than typed. Both Yes and Return are then tried, and
        // neither may send or leave the number dialog.
        field->setText(typed);
        click(QStringLiteral("whatsappYes"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(urls.opened.isEmpty());
        QCOMPARE(navigator->top(), find(QStringLiteral("whatsappNumberDialog")));
        QVERIFY(!backTimer());
    }

    // The chat base URL comes from this setting when it is present, and the prefixed number is
    // appended to it.
    void whatsappChatHostIsASetting()
    {
        QSettings().setValue(QLatin1String(whatsappChatBaseKey),
                             QStringLiteral("https://chat.example.test/"));
        open(false);
        click(QStringLiteral("shareWhatsApp"));
        auto *field = find<QLineEdit>(QStringLiteral("whatsappNumberField"));
        QTest::keyClicks(field, QStringLiteral("9876543210"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(urls.opened.size(), 1);
        QCOMPARE(urls.opened.first().toString(QUrl::RemoveQuery),
                 QStringLiteral("https://chat.example.test/919876543210"));
    }
};

VANTREL_QTEST_MAIN(TestShareDialog)
#include "tst_share_dialog.moc"
