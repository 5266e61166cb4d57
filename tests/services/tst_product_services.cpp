// Products and product search: the requests of ProductService and SearchProductServices (paths,
// queries, bodies, the image step), and the states of ProductCubit with its failure paths.
#include "await_task.h"
#include "fixtures.h"
#include "outcome_value.h"
#include "scripted_responder.h"
#include "state_recorder.h"

#include "blocs/product/product_cubit.h"
#include "services/api_v1.h"
#include "services/product_service.h"
#include "services/search_product.h"
#include "test_main.h"

#include <QPointer>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

using namespace fixtures;

namespace {

// Gives the position of state type T within ProductState, so recorded states compare as plain
// integer lists.
template <class T> constexpr int idx() { return stateIndex<ProductState, T>(); }

// Product JSON with sellingPrice as text and purchasePrice as a number; id and name are spliced in
// unescaped.
QByteArray productJson(const char *id, const char *name)
{
    return QByteArray(R"({"_id":")") + id + R"(","name":")" + name
           + R"(","sellingPrice":"118","purchasePrice":100,"quantity":4,"createdAt":"2024-03-05T10:00:00.000Z"})";
}

// The form's id decides the request: nullopt creates (POST inventory/new), "x/1" updates (PUT
// update/inventory/x%2F1), as saveWithImageStep checks.
ProductFormInput form(std::optional<QString> id)
{
    ProductFormInput f;
    f.id = std::move(id);
    f.name = QStringLiteral("Tea");
    f.sellingPrice = QStringLiteral("118");
    f.quantity = QStringLiteral("4");
    return f;
}

// A product without a name is listed as "-", so it still counts in a list comparison.
QStringList names(const QList<Product> &products)
{
    QStringList out;
    for (const Product &p : products)
        out.append(p.name.value_or("-"));
    return out;
}

// The single text field of the image form, or an empty text when the form is not exactly that.
QByteArray imageFormId(const ScriptedRequest &r)
{
    // Only a multipart form with a boundary qualifies.
    if (!r.header("content-type").startsWith("multipart/form-data; boundary="))
        return {};
    // Exactly one part and no file part, so the image step checked here carries only the id.
    if (r.body.count("Content-Disposition") != 1 || r.body.contains("filename="))
        return {};
    const QByteArray head = "Content-Disposition: form-data; name=\"inventoryId\"\r\n\r\n";
    const qsizetype at = r.body.indexOf(head);
    if (at < 0)
        return {};
    const qsizetype from = at + head.size();
    // Takes the text after the part's blank line up to the next CRLF; with no CRLF the length is
    // negative and mid returns the rest of the body.
    return r.body.mid(from, r.body.indexOf("\r\n", from) - from);
}

// Answers as the client judges a status: up to 300 accepted, above it or none a refusal; it also counts the
// page reloads the holder starts.
class FixedReplyService : public ProductService {
public:
    // Status 0 stands for no status and is judged as 400.
    int status = 200;
    // Mutable because getProducts is const; counts the page reloads a deletion starts.
    mutable int pageLoads = 0;
    QCoro::Task<Outcome<QList<Product>>> getProducts(int) const override
    {
        ++pageLoads;
        co_return judged(QList<Product>{});
    }
    QCoro::Task<Outcome<QString>> createProduct(ProductFormInput) const override
    {
        co_return judged(QString());
    }
    QCoro::Task<Outcome<QString>> updateProduct(ProductFormInput) const override
    {
        co_return judged(QString());
    }
    QCoro::Task<Done> deleteProduct(Product) const override { co_return judged(std::monostate{}); }

private:
    template <class T> Outcome<T> judged(T value) const
    {
        // 300 passes as 300 <= 300; 301 is refused; 0 becomes 400 and is refused with status 0
        // kept in the failure.
        if ((status == 0 ? 400 : status) <= 300)
            return value;
        Failure failure;
        failure.kind = Failure::Kind::refused;
        failure.status = status;
        return failure;
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(ScriptedReply)

class TestProductServices : public QObject {
    Q_OBJECT

    ScriptedResponder *responder = nullptr;

    // The requests seen, a resent one counted once.
    QStringList distinctLines() const
    {
        // Collapses only adjacent repeats, which is how a resend shows up; the same line separated
        // by others is kept twice.
        QStringList out;
        for (const QString &l : responder->lines())
            if (out.isEmpty() || out.last() != l)
                out.append(l);
        return out;
    }

    void meAnswers()
    {
        // searchByExpiry first reads the user from /me and then a token; the user id "U" becomes
        // part of the expiring path.
        responder->on("GET", "/api/v1/me",
                      ScriptedReply::json(200, R"({"user":{"_id":"U","email":"s@x.in"}})"));
        responder->on("GET", "/api/v1/get-token", ScriptedReply::json(200, R"({"token":"t1"})"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        responder = new ScriptedResponder(this);
    }

    void init()
    {
        ApiV1Service::setBackendOrigin(responder->origin());
        responder->reset();
    }

    void productRequests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("body");
        // An id with slash, space and question mark stays one path segment: "A/1 ?" becomes
        // A%2F1%20%3F.
        QTest::newRow("one product") << "product" << QByteArray("GET /api/v1/inventory/A%2F1%20%3F")
                                     << QByteArray();
        QTest::newRow("a page") << "page" << QByteArray("GET /api/v1/inventory/me?page=2&limit=20")
                                << QByteArray();
        QTest::newRow("barcode stays one segment")
            << "barcode" << QByteArray("GET /api/v1/inventory/barcode/AB%2F1%202%3F%26%2B") << QByteArray();
        QTest::newRow("delete") << "delete" << QByteArray("DELETE /api/v1/del/inventory/p%201")
                                << QByteArray();
    }

    void productRequests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, body);
        // The reply carries both an "inventory" object and an "inventories" list, so the
        // single-product rows and the list rows can all read the same body.
        responder->enqueue(ScriptedReply::json(
            200, R"({"inventory":{"createdAt":"2024-03-05T10:00:00.000Z"},"inventories":[]})"));
        // A locally built service rather than the shared one.
        const ProductService service;
        Product p;
        p.id = QStringLiteral("p 1");
        const QHash<QString, std::function<bool()>> calls = {
            {"product", [&] { return awaitTask(service.getProduct("A/1 ?")).ok(); }},
            {"page", [&] { return awaitTask(service.getProducts(2)).ok(); }},
            {"barcode", [&] { return awaitTask(service.getProductByBarcode("AB/1 2?&+")).ok(); }},
            {"delete", [&] { return awaitTask(service.deleteProduct(p)).ok(); }},
        };
        QVERIFY(calls.value(call)());
        QCOMPARE(responder->lines(), QStringList{QString::fromUtf8(line)});
        QCOMPARE(responder->requests().first().body, body);
    }

    // Create and update send the form, then the image step with the id the reply gives; they
    // complete with the stored product's id from the create's or update's reply.
    void saveWithImageStep_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("line");
        QTest::newRow("create") << false << "POST /api/v1/inventory/new";
        QTest::newRow("update") << true << "PUT /api/v1/update/inventory/x%2F1";
    }

    void saveWithImageStep()
    {
        QFETCH(bool, update);
        QFETCH(QString, line);
        // The first reply answers the save and the second the image step; their different ids (n1,
        // n2) show which reply the result came from.
        responder->enqueue(ScriptedReply::json(201, R"({"inventory":{"_id":"n1"},"from":"save"})"));
        responder->enqueue(ScriptedReply::json(200, R"({"inventory":{"_id":"n2"},"from":"image"})"));
        const ProductFormInput f = form(update ? std::optional<QString>("x/1") : std::nullopt);
        const ProductService &service = ProductService::shared();
        const QString saved = awaitValue(update ? service.updateProduct(f) : service.createProduct(f));

        QCOMPARE(saved, QStringLiteral("n1")); // of the save, not of the image step
        QCOMPARE(responder->lines(), (QStringList{line, "POST /api/v1/inventory/image"}));
        // The save body must equal the form's map written by wire::dumpBytes, byte for byte.
        QCOMPARE(responder->requests().at(0).body, wire::dumpBytes(f.toMap()));
        // The image step must name the id from the save reply, n1.
        QCOMPARE(imageFormId(responder->requests().at(1)), QByteArray("n1"));
    }

    void imageStepNeedsATextId_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no inventory") << QByteArray(R"({"success":true})");
        QTest::newRow("inventory is no object") << QByteArray(R"({"inventory":"n1"})");
        QTest::newRow("no id") << QByteArray(R"({"inventory":{"name":"Tea"}})");
        QTest::newRow("id is a number") << QByteArray(R"({"inventory":{"_id":7}})");
    }

    // Each row is a 201 save without a text _id; the save fails as unreadable and no image request
    // follows, leaving a single line.
    void imageStepNeedsATextId()
    {
        QFETCH(QByteArray, reply);
        responder->enqueue(ScriptedReply::json(201, reply));
        const Outcome<QString> saved = awaitTask(ProductService::shared().createProduct(form(std::nullopt)));
        QVERIFY(!saved);
        QCOMPARE(saved.failure().kind, Failure::Kind::unreadable);
        QCOMPARE(responder->lines(), QStringList{"POST /api/v1/inventory/new"});
    }

    void searchRequests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("keyword is one query value")
            << "keyword" << QByteArray("GET /api/v1/inventory/me?keyword=C%2B%2B%20%26%20tea");
        QTest::newRow("a page") << "page" << QByteArray("GET /api/v1/inventory/me?page=3&limit=20");
    }

    void searchRequests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, line);
        // Rusk (id 2) before Tea (id 1), so only the received order passes the names check.
        responder->enqueue(ScriptedReply::json(200, QByteArray(R"({"inventories":[)")
                                                        + productJson("2", "Rusk") + ","
                                                        + productJson("1", "Tea") + "]}"));
        const SearchProductServices search;
        // The keyword call encodes "C++ & tea" as one keyword value; the page call asks for page 3
        // with limit 20.
        const QList<Product> found = awaitValue(call == "keyword" ? search.searchproduct("C++ & tea")
                                                                  : search.allproduct(3));
        QCOMPARE(names(found), (QStringList{"Rusk", "Tea"})); // in the order received
        QCOMPARE(responder->lines(), QStringList{QString::fromUtf8(line)});
    }

    void searchNeedsAList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // A missing list, a null list and a product without an _id are each unreadable.
        QTest::newRow("no list") << QByteArray(R"({"products":[]})");
        QTest::newRow("null") << QByteArray(R"({"inventories":null})");
        QTest::newRow("unreadable product") << QByteArray(R"({"inventories":[{"name":"Tea"}]})");
    }

    void searchNeedsAList()
    {
        QFETCH(QByteArray, reply);
        responder->enqueue(ScriptedReply::json(200, reply));
        const Outcome<QList<Product>> found = awaitTask(SearchProductServices::shared().searchproduct("tea"));
        QVERIFY(!found);
        QCOMPARE(found.failure().kind, Failure::Kind::unreadable);
    }

    void searchByExpiry_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("items") << QByteArray(R"({"expiringItems":[)") + productJson("1", "Milk") + "]}"
                               << QStringList{"Milk"};
        // Unlike searchproduct, searchByExpiry gives an empty list when "expiringItems" is missing
        // or null.
        QTest::newRow("no such key") << QByteArray(R"({"success":true})") << QStringList{};
        QTest::newRow("null") << QByteArray(R"({"expiringItems":null})") << QStringList{};
    }

    void searchByExpiry()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, found);
        meAnswers();
        // Path from the user id U and the 7 days; the lines below show /me, then get-token, then
        // this request.
        responder->on("GET", "/api/v1/inventory/U/expiring/7", ScriptedReply::json(200, reply));
        QCOMPARE(names(awaitValue(SearchProductServices::shared().searchByExpiry(7))), found);
        QCOMPARE(responder->lines(), (QStringList{"GET /api/v1/me", "GET /api/v1/get-token",
                                                  "GET /api/v1/inventory/U/expiring/7"}));
    }

    // --- ProductCubit -----------------------------------------------------------------------

    void gstOption()
    {
        ProductCubit cubit;
        StateRecorder rec(cubit);
        // gst() emits exactly one state.
        cubit.gst();
        QCOMPARE(rec.indexes(), QList<int>{idx<gstincludeoptionenable>()});
    }

    void pageStates_data()
    {
        QTest::addColumn<int>("status"); // of the fixed reply
        QTest::addColumn<QList<int>>("states");
        // Loading always comes first; a status of 301 or no status ends in ProductsError.
        QTest::newRow("accepted") << 200 << QList<int>{idx<ProductLoading>(), idx<ProductsListRender>()};
        QTest::newRow("refused") << 301 << QList<int>{idx<ProductLoading>(), idx<ProductsError>()};
        QTest::newRow("no status") << 0 << QList<int>{idx<ProductLoading>(), idx<ProductsError>()};
    }

    void pageStates()
    {
        QFETCH(int, status);
        QFETCH(QList<int>, states);
        FixedReplyService service;
        service.status = status;
        ProductCubit cubit(service);
        StateRecorder rec(cubit);
        awaitTask(cubit.getProducts(1));
        QCOMPARE(rec.indexes(), states);
    }

    // A failed page is the holder's error, not stuck in loading.
    void pageRequestFails()
    {
        // Over the real client a 500 is a failure; the request asks for page 1 with limit 20.
        responder->enqueue(ScriptedReply::json(500, R"({"message":"down"})"));
        ProductCubit cubit;
        StateRecorder rec(cubit);
        awaitTask(cubit.getProducts(1));
        QCOMPARE(rec.indexes(), (QList<int>{idx<ProductLoading>(), idx<ProductsError>()}));
        QCOMPARE(responder->lines(), QStringList{"GET /api/v1/inventory/me?page=1&limit=20"});
    }

    void save_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<ScriptedReply>("saveReply");
        QTest::addColumn<ScriptedReply>("imageReply");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("last");
        const auto saved = ScriptedReply::json(201, R"({"inventory":{"_id":"n1"}})");
        const auto ok = ScriptedReply::json(200, R"({"success":true})");
        const auto refused = ScriptedReply::json(500, R"({"message":"down"})");
        const QString create = "POST /api/v1/inventory/new", update = "PUT /api/v1/update/inventory/x%2F1",
                      image = "POST /api/v1/inventory/image";
        // Rows: the last state is ProductCreated only when both the save and the image step
        // succeed; a refused or dropped save never reaches the image step.
        QTest::newRow("create") << false << saved << ok << QStringList{create, image}
                                << idx<ProductCreated>();
        QTest::newRow("update") << true << saved << ok << QStringList{update, image} << idx<ProductCreated>();
        QTest::newRow("create refused")
            << false << refused << ok << QStringList{create} << idx<ProductsError>();
        QTest::newRow("image step fails after a create")
            << false << saved << refused << QStringList{create, image} << idx<ProductsError>();
        QTest::newRow("image step unreachable after an update")
            << true << saved << ScriptedReply::dropped() << QStringList{update, image}
            << idx<ProductsError>();
        QTest::newRow("network error")
            << false << ScriptedReply::dropped() << ok << QStringList{create} << idx<ProductsError>();
    }

    void save()
    {
        QFETCH(bool, withId);
        QFETCH(ScriptedReply, saveReply);
        QFETCH(ScriptedReply, imageReply);
        QFETCH(QStringList, lines);
        QFETCH(int, last);
        // Routes, not a queue: the client resends once on a dropped kept-alive connection.
        responder->on("POST", "/api/v1/inventory/new", saveReply);
        responder->on("PUT", "/api/v1/update/inventory/x%2F1", saveReply);
        responder->on("POST", "/api/v1/inventory/image", imageReply);
        ProductCubit cubit;
        StateRecorder rec(cubit);
        // createProduct on the cubit serves both create and update, chosen by the form's id.
        awaitTask(cubit.createProduct(form(withId ? std::optional<QString>("x/1") : std::nullopt)));
        QCOMPARE(rec.indexes(), (QList<int>{idx<ProductLoading>(), last}));
        QCOMPARE(distinctLines(), lines);
    }

    void saveFixedReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("last");
        // 300 is still accepted because the judgement is status <= 300.
        QTest::newRow("300 is accepted") << 300 << idx<ProductCreated>();
        QTest::newRow("301") << 301 << idx<ProductsError>();
        QTest::newRow("no status") << 0 << idx<ProductsError>();
    }

    void saveFixedReplies()
    {
        QFETCH(int, status);
        QFETCH(int, last);
        FixedReplyService service;
        service.status = status;
        ProductCubit cubit(service);
        StateRecorder rec(cubit);
        awaitTask(cubit.createProduct(form(std::nullopt)));
        QCOMPARE(rec.indexes(), (QList<int>{idx<ProductLoading>(), last}));
    }

    // A reply that names no product ends the save as an error, never left loading.
    void saveUnreadableReplyIsAnError()
    {
        // A 201 without an "inventory" object gives the service an unreadable failure, which the
        // cubit ends as ProductsError.
        responder->enqueue(ScriptedReply::json(201, R"({"success":true})"));
        ProductCubit cubit;
        StateRecorder rec(cubit);
        awaitTask(cubit.createProduct(form(std::nullopt)));
        QCOMPARE(rec.indexes(), (QList<int>{idx<ProductLoading>(), idx<ProductsError>()}));
    }

    // Over the real client: accepted and failed deletions both reload the page (a failure after
    // ProductsError); the page request is started, not awaited.
    void deleteReloads_data()
    {
        QTest::addColumn<ScriptedReply>("deleteReply");
        QTest::addColumn<QList<int>>("states");
        const QList<int> reload{idx<ProductLoading>(), idx<ProductsListRender>()};
        QTest::newRow("accepted") << ScriptedReply::json(200, R"({"success":true})") << reload;
        QTest::newRow("network error")
            << ScriptedReply::dropped() << QList<int>{idx<ProductsError>()} + reload;
        QTest::newRow("backend refusal")
            << ScriptedReply::json(404, R"({"message":"gone"})") << QList<int>{idx<ProductsError>()} + reload;
    }

    void deleteReloads()
    {
        QFETCH(ScriptedReply, deleteReply);
        QFETCH(QList<int>, states);
        responder->on("DELETE", "/api/v1/del/inventory/p1", deleteReply);
        // The page route answers the reload with an empty list, which ends in ProductsListRender.
        responder->on("GET", "/api/v1/inventory/me", ScriptedReply::json(200, R"({"inventories":[]})"));
        ProductCubit cubit;
        StateRecorder rec(cubit);
        Product p;
        p.id = QStringLiteral("p1");
        // The 3 is the page to reload, which becomes page=3 in the request line.
        awaitTask(cubit.deleteProduct(p, 3));
        // QTRY because the reload runs after deleteProduct's task has completed.
        QTRY_COMPARE(rec.indexes(), states);
        QCOMPARE(distinctLines(), (QStringList{"DELETE /api/v1/del/inventory/p1",
                                               "GET /api/v1/inventory/me?page=3&limit=20"}));
    }

    // A refused deletion is an error like any other failure: the page is read again all the same.
    void deleteRefusedReloads_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 400;
        QTest::newRow("no status") << 0;
    }

    void deleteRefusedReloads()
    {
        QFETCH(int, status);
        FixedReplyService service;
        service.status = status;
        ProductCubit cubit(service);
        StateRecorder rec(cubit);
        // A product with no id, refused by the fixed service; the reload is refused too, so error,
        // loading, error, with one page load.
        awaitTask(cubit.deleteProduct(Product{}, 2));
        QTRY_COMPARE(service.pageLoads, 1);
        QTRY_COMPARE(rec.indexes(),
                     (QList<int>{idx<ProductsError>(), idx<ProductLoading>(), idx<ProductsError>()}));
    }

    void holderGoneBeforeTheReply()
    {
        // The save reply is delayed 100 ms, so the cubit is deleted while the save is pending; the
        // second reply is there for the image step.
        responder->enqueue(ScriptedReply::json(201, R"({"inventory":{"_id":"n1"}})").after(100));
        responder->enqueue(ScriptedReply::json(200, R"({"success":true})"));
        auto *cubit = new ProductCubit;
        QPointer<ProductCubit> watch(cubit);
        auto task = cubit->createProduct(form(std::nullopt));
        // Deletes the cubit on the next event-loop turn, after the save has started and before its
        // reply.
        QTimer::singleShot(0, [cubit] { delete cubit; });
        awaitTask(std::move(task));
        // The task ran to its end and the cubit is gone, as the QPointer shows.
        QVERIFY(watch.isNull());
    }
};

VANTREL_QTEST_GUILESS_MAIN(TestProductServices)
#include "tst_product_services.moc"
