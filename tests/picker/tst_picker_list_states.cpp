// The product picker drawing its list holder's states against a scripted backend: progress while the first
// page loads, a search typed while a page loads, scrolling past the end of the catalogue, the list after the
// product form.
#include "screen_fixture.h"
#include "test_application.h"

#include "app/navigator.h"
#include "models/route_args.h"
#include "pages/search_result.h"
#include "services/api_v1.h"
#include "services/detach.h"
#include "widgets/custom_text_field2.h"
#include "widgets/list_area.h"
#include "widgets/product_card_horizontal.h"

#include "await_task.h"
#include "picker_backend.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Counts the replies that have reached the client for requests whose path and query contain a text.
class ReplyCounter : public Interceptor {
public:
    explicit ReplyCounter(QString needle, int *count) : m_needle(std::move(needle)), m_count(count) {}
    void onReplyHeaders(const QUrl &url, const QNetworkReply &) override
    {
        if (url.toString(QUrl::FullyEncoded).contains(m_needle))
            ++*m_count;
    }

private:
    QString m_needle;
    int *m_count;
};

QStringList shownIds(const SearchProductListScreen *screen)
{
    QStringList ids;
    for (const Product &p : screen->shownProducts())
        ids << p.id.value_or(QString());
    return ids;
}

// The cards still on screen, by product id: none may stay behind once its product left the list.
QStringList visibleCards(const SearchProductListScreen *screen)
{
    QStringList ids;
    for (const ProductCardHorizontal *card :
         screen->grid()->widget()->findChildren<ProductCardHorizontal *>())
        if (card->isVisibleTo(screen->grid()->widget()))
            ids << card->product().id.value_or(QString());
    ids.sort();
    return ids;
}

} // namespace

class TestPickerListStates : public QObject {
    Q_OBJECT

    std::unique_ptr<PickerBackend> backend;
    std::unique_ptr<Navigator> navigator;

    SearchProductListScreen *open()
    {
        detach(navigator->push(QStringLiteral("/search-product-list-screen"),
                               ProductListPageArgs{false, OrderType::none, {}}),
               "the picker under test");
        return qobject_cast<SearchProductListScreen *>(navigator->top());
    }

    // The user presses End on the grid's scroll bar.
    static void scrollToEnd(SearchProductListScreen *screen)
    {
        QScrollBar *bar = screen->grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<PickerBackend>();
        ApiV1Service::setBackendOrigin(backend->responder.origin());
        awaitTask(ApiV1Service::initCookiesManager());
        navigator = ScreenFixture::mount(
            ScreenFixture::builtRoutes({QStringLiteral("/search-product-list-screen")}), {1280, 800},
            QStringLiteral("/root"));
    }

    void cleanup()
    {
        navigator.reset();
        backend.reset();
        ApiV1Service::clearInterceptors();
    }

    // While the first page is on its way the area shows progress, never "No products found!".
    void theFirstPageShowsProgressUntilItArrives()
    {
        backend->catalogue = numberedCatalogue(3);
        backend->fault = [](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (!r.target.contains("page=1"))
                return std::nullopt;
            return ScriptedReply::json(200, Json{{"inventories", Json::array({productJson({"p01", "Tea"})})}})
                .after(300);
        };
        SearchProductListScreen *screen = open();
        QVERIFY(screen->listArea()->showsProgress());
        QVERIFY(screen->listArea()->progressView()->isVisible());
        QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("noProducts"))->isVisible());
        QTRY_VERIFY(screen->listArea()->showsList());
        QCOMPARE(shownIds(screen), QStringList{"p01"});
    }

    // The search's matches replace the list; the page asked for before them adds nothing when it comes.
    void aSearchTypedWhileAPageLoadsDropsThatPage()
    {
        backend->catalogue = numberedCatalogue(45);
        backend->fault = [](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (!r.target.contains("page=2"))
                return std::nullopt;
            Json page = Json::array();
            for (const CatalogueItem &item : numberedCatalogue(40).mid(20))
                page.push_back(productJson(item));
            return ScriptedReply::json(200, Json{{"inventories", page}}).after(1000);
        };
        int pageReplies = 0;
        ApiV1Service::addInterceptor(std::make_unique<ReplyCounter>(QStringLiteral("page=2"), &pageReplies));
        SearchProductListScreen *screen = open();
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        scrollToEnd(screen);
        QVERIFY(screen->isLoadingMore());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("loadingCell"))->isVisible());
        QTest::keyClick(screen->grid()->verticalScrollBar(), Qt::Key_Home); // back up to the search field

        QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("Product 4"));
        const QStringList matches{"p04", "p40", "p41", "p42", "p43", "p44", "p45"};
        QTRY_COMPARE(shownIds(screen), matches);
        QCOMPARE(pageReplies, 0); // the page comes after the matches
        // The reply is counted once it has been read through to the holder.
        QTRY_COMPARE(pageReplies, 1);
        QCOMPARE(shownIds(screen), matches);
        QCOMPARE(screen->page(), 2);
        QVERIFY(backend->lines().filter(QStringLiteral("page=3")).isEmpty());
        QVERIFY(!screen->isLoadingMore());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("loadingCell"))->isVisible());
        QTRY_COMPARE(visibleCards(screen), matches);
    }

    // Past the end of the catalogue an empty page adds nothing, and each scroll to the end asks for the next.
    void pastTheEndOfTheCatalogueEachScrollAsksAgain()
    {
        backend->catalogue = numberedCatalogue(25);
        SearchProductListScreen *screen = open();
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        scrollToEnd(screen);
        QTRY_COMPARE(screen->shownProducts().size(), 25);
        QTRY_VERIFY(!screen->isLoadingMore());
        scrollToEnd(screen);
        QTRY_COMPARE(screen->page(), 3);
        QTRY_VERIFY(!screen->isLoadingMore());

        QTest::keyClick(screen->grid()->verticalScrollBar(), Qt::Key_Home);
        scrollToEnd(screen);
        QTRY_COMPARE(screen->page(), 4);
        QTRY_VERIFY(!screen->isLoadingMore());
        QCOMPARE(backend->lines(), QStringList({QStringLiteral("GET /inventory/me?page=1&limit=20"),
                                                QStringLiteral("GET /inventory/me?page=2&limit=20"),
                                                QStringLiteral("GET /inventory/me?page=3&limit=20"),
                                                QStringLiteral("GET /inventory/me?page=4&limit=20")}));
        QCOMPARE(screen->shownProducts().size(), 25);
    }

    // Back from the product form the page is read again: a changed product's card shows its new figures, and a
    // product added on that page appears.
    void theListAfterTheProductForm()
    {
        backend->catalogue = {{"p01", "Tea 250 g", 5}, {"p02", "Rice 5 kg", 9}};
        SearchProductListScreen *screen = open();
        QTRY_COMPARE(screen->shownProducts().size(), 2);
        QCOMPARE(screen->cardOf(QStringLiteral("p01"))->rowValue(QStringLiteral("Available")),
                 QStringLiteral("5.000"));
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("addProduct")), Qt::LeftButton);
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/create-product"));

        backend->catalogue[0].stock = 12;
        backend->catalogue.append({"p03", "Salt 1 kg", 7});
        backend->responder.clearRequests();
        navigator->pop();
        QTRY_COMPARE(shownIds(screen), (QStringList{"p01", "p02", "p03"}));
        QCOMPARE(backend->lines(), QStringList{QStringLiteral("GET /inventory/me?page=1&limit=20")});
        QCOMPARE(screen->cardOf(QStringLiteral("p01"))->rowValue(QStringLiteral("Available")),
                 QStringLiteral("12.000"));
        QTRY_COMPARE(visibleCards(screen), (QStringList{"p01", "p02", "p03"}));
    }
};

VANTREL_TEST_MAIN(TestPickerListStates)
#include "tst_picker_list_states.moc"
