// The product grid's holder over a list service that answers as each case tells it: pages, keyword searches
// and the expiry filter, replies that fail, and replies held back until others have overtaken them.
#include "await_task.h"

#include "blocs/overloaded.h"
#include "blocs/product/product_list_cubit.h"
#include "services/error_message.h"
#include "test_main.h"

#include <qcoro/qcorosignal.h>

#include <QtTest>

#include <map>
#include <memory>
#include <vector>

namespace {

// Resolves when open() is called: a reply the test releases when it wants.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

QCoro::Task<> waitFor(Gate *gate) { co_await qCoro(gate, &Gate::opened); }

Product numbered(int n, const QString &name = {})
{
    Product p;
    p.id = QStringLiteral("p%1").arg(n, 2, 10, QLatin1Char('0'));
    p.name = name.isEmpty() ? QStringLiteral("Product %1").arg(n) : name;
    p.quantity = 10;
    return p;
}

// Products 1 to `count`.
QList<Product> catalogueOf(int count)
{
    QList<Product> products;
    for (int n = 1; n <= count; ++n)
        products << numbered(n);
    return products;
}

// Serves the catalogue three a page; the expiring products are those of 30 days and more. Each call is
// named as "page 2", "search Tea" or "expiry 30"; a call can be made to fail once, or wait for its release.
class FakeLists : public SearchProductServices {
public:
    static constexpr int perPage = 3;
    QList<Product> catalogue;
    QList<Product> expiring;
    mutable QStringList calls;
    mutable QSet<QString> failing;

    void hold(const QString &call) { m_held[call] = std::make_unique<Gate>(); }
    void release(const QString &call)
    {
        if (const auto it = m_waiting.find(call); it != m_waiting.end())
            it->second->open();
    }

    QCoro::Task<Outcome<QList<Product>>> allproduct(int page) const override
    {
        return answer(QStringLiteral("page %1").arg(page), catalogue.mid((page - 1) * perPage, perPage));
    }
    QCoro::Task<Outcome<QList<Product>>> searchproduct(QString keyword) const override
    {
        QList<Product> found;
        for (const Product &p : catalogue)
            if (p.name->contains(keyword, Qt::CaseInsensitive))
                found << p;
        return answer(QStringLiteral("search ") + keyword, found);
    }
    QCoro::Task<Outcome<QList<Product>>> searchByExpiry(int days) const override
    {
        return answer(QStringLiteral("expiry %1").arg(days), days >= 30 ? expiring : QList<Product>{});
    }

private:
    QCoro::Task<Outcome<QList<Product>>> answer(QString call, QList<Product> list) const
    {
        calls << call;
        if (auto held = m_held.extract(call)) {
            Gate *gate = held.mapped().get();
            m_waiting[call] = std::move(held.mapped());
            co_await waitFor(gate);
        }
        if (failing.remove(call)) {
            Failure failure;
            failure.kind = Failure::Kind::refused;
            failure.status = 500;
            failure.backendMessage = QStringLiteral("Database busy");
            co_return failure;
        }
        co_return list;
    }

    mutable std::map<QString, std::unique_ptr<Gate>> m_held;
    mutable std::map<QString, std::unique_ptr<Gate>> m_waiting;
};

QString described(const ProductListState &state)
{
    return std::visit(overloaded{
                          [](const ProductListLoading &) { return QStringLiteral("loading"); },
                          [](const ProductListShown &s) {
                              QString text = QStringLiteral("list %1").arg(s.products.size());
                              if (s.loadingMore)
                                  text += QStringLiteral(" more");
                              return text;
                          },
                          [](const ProductListFailed &f) { return QStringLiteral("failed: ") + f.message; },
                      },
                      state);
}

QStringList shownIds(const ProductListState &state)
{
    QStringList ids;
    if (const auto *shown = std::get_if<ProductListShown>(&state))
        for (const ShownProduct &p : shown->products)
            ids << p->id.value_or(QString());
    return ids;
}

QCoro::Task<> begin(ProductListCubit &cubit, const QString &step)
{
    if (step == QLatin1String("load"))
        return cubit.load();
    if (step == QLatin1String("next"))
        return cubit.nextPage();
    if (step == QLatin1String("reload"))
        return cubit.reload();
    if (step.startsWith(QLatin1String("search ")))
        return cubit.search(step.mid(7));
    if (step.startsWith(QLatin1String("expiry ")))
        return cubit.filterByExpiry(step.mid(7).toInt());
    qFatal("unknown step %s", qPrintable(step));
}

QStringList pages(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QStringLiteral("page %1").arg(n);
    return out;
}

QStringList ids(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QStringLiteral("p%1").arg(n, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

class TstProductListCubit : public QObject {
    Q_OBJECT

    QStringList snacks;

private Q_SLOTS:
    void init()
    {
        snacks.clear();
        setErrorMessageSink([this](const QString &message) { snacks << message; });
    }
    void cleanup() { setErrorMessageSink({}); }

    // Each step runs to its end, except "start …", which leaves it waiting for a held reply: "hold <call>"
    // holds the reply to a call until "release <call>", "fail <call>" fails the call once.
    void steps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("messages");
        const QString normal = ProductListQuery::normalSearch;
        const QString expiry = ProductListQuery::expiry;
        const QString busy = QStringLiteral("failed: Database busy");
        const QStringList none;

        QTest::newRow("first page") << QStringList{"load"} << pages(1, 1) << QStringList{"loading", "list 3"}
                                    << ids(1, 3) << 1 << normal << 7 << none;
        QTest::newRow("next page appended") << QStringList{"load", "next"} << pages(1, 2)
                                            << QStringList{"loading", "list 3", "list 3 more", "list 6"}
                                            << ids(1, 6) << 2 << normal << 7 << none;
        // Page 3 holds one product, pages 4 and 5 none: an empty page adds nothing, and each scroll to the
        // end asks for the next one all the same.
        QTest::newRow("past the end of the list")
            << QStringList{"load", "next", "next", "next", "next"} << pages(1, 5)
            << QStringList{"loading", "list 3",      "list 3 more", "list 6",      "list 6 more",
                           "list 7",  "list 7 more", "list 7",      "list 7 more", "list 7"}
            << ids(1, 7) << 5 << normal << 7 << none;
        QTest::newRow("one next page at a time")
            << QStringList{"load", "hold page 2", "start next", "next", "release page 2"} << pages(1, 2)
            << QStringList{"loading", "list 3", "list 3 more", "list 6"} << ids(1, 6) << 2 << normal << 7
            << none;
        QTest::newRow("a failed next page keeps the list shown")
            << QStringList{"load", "fail page 2", "next"} << pages(1, 2)
            << QStringList{"loading", "list 3", "list 3 more", "list 3"} << ids(1, 3) << 1 << normal << 7
            << none;
        QTest::newRow("a failed page is asked for again")
            << QStringList{"load", "fail page 2", "next", "next"} << (pages(1, 2) << "page 2")
            << QStringList{"loading", "list 3", "list 3 more", "list 3", "list 3 more", "list 6"} << ids(1, 6)
            << 2 << normal << 7 << none;
        QTest::newRow("a failed first load")
            << QStringList{"fail page 1", "load"} << pages(1, 1) << QStringList{"loading", busy} << none << 1
            << normal << 7 << none;
        QTest::newRow("a failed first load then Retry")
            << QStringList{"fail page 1", "load", "load"} << (pages(1, 1) << "page 1")
            << QStringList{"loading", busy, "loading", "list 3"} << ids(1, 3) << 1 << normal << 7 << none;
        QTest::newRow("no next page without a list")
            << QStringList{"fail page 1", "load", "next"} << pages(1, 1) << QStringList{"loading", busy}
            << none << 1 << normal << 7 << none;
        QTest::newRow("a reload after a failed first load loads again")
            << QStringList{"fail page 1", "load", "reload"} << (pages(1, 1) << "page 1")
            << QStringList{"loading", busy, "loading", "list 3"} << ids(1, 3) << 1 << normal << 7 << none;

        QTest::newRow("search replaces the list and drops a late page")
            << QStringList{"load", "hold page 2", "start next", "search Product 7", "release page 2"}
            << (pages(1, 2) << "search Product 7")
            << QStringList{"loading", "list 3", "list 3 more", "list 1"} << ids(7, 7) << 2 << normal << 7
            << none;
        QTest::newRow("a search drops a late first page")
            << QStringList{"hold page 1", "start load", "search Product 7", "release page 1"}
            << QStringList{"page 1", "search Product 7"} << QStringList{"loading", "list 1"} << ids(7, 7) << 1
            << normal << 7 << none;
        QTest::newRow("the latest keyword's matches are shown")
            << QStringList{"load", "hold search Product", "start search Product", "search Product 2",
                           "release search Product"}
            << QStringList{"page 1", "search Product", "search Product 2"}
            << QStringList{"loading", "list 3", "list 1"} << ids(2, 2) << 1 << normal << 7 << none;
        QTest::newRow("a failed search keeps the list")
            << QStringList{"load", "fail search Product 2", "search Product 2"}
            << QStringList{"page 1", "search Product 2"} << QStringList{"loading", "list 3"} << ids(1, 3) << 1
            << normal << 7 << none;
        QTest::newRow("an empty keyword asks nothing")
            << QStringList{"load", "search "} << pages(1, 1) << QStringList{"loading", "list 3"} << ids(1, 3)
            << 1 << normal << 7 << none;

        QTest::newRow("expiry filter")
            << QStringList{"load", "expiry 30"} << QStringList{"page 1", "expiry 30"}
            << QStringList{"loading", "list 3", "loading", "list 1"} << ids(5, 5) << 1 << expiry << 30
            << none;
        QTest::newRow("nothing expiring")
            << QStringList{"load", "expiry 7"} << QStringList{"page 1", "expiry 7"}
            << QStringList{"loading", "list 3", "loading", "list 0"} << none << 1 << expiry << 7
            << QStringList{ProductListCubit::nothingExpiring};
        QTest::newRow("the expiry filter drops a late page")
            << QStringList{"load", "hold page 2", "start next", "expiry 30", "release page 2"}
            << QStringList{"page 1", "page 2", "expiry 30"}
            << QStringList{"loading", "list 3", "list 3 more", "loading", "list 1"} << ids(5, 5) << 2
            << expiry << 30 << none;
        QTest::newRow("scrolling in expiry mode reads the same list again")
            << QStringList{"load", "expiry 30", "next"} << QStringList{"page 1", "expiry 30", "expiry 30"}
            << QStringList{"loading", "list 3", "loading", "list 1", "list 1 more", "list 1"} << ids(5, 5)
            << 2 << expiry << 30 << none;
        QTest::newRow("a failed expiry filter then Retry")
            << QStringList{"load", "fail expiry 30", "expiry 30", "load"}
            << QStringList{"page 1", "expiry 30", "expiry 30"}
            << QStringList{"loading", "list 3", "loading", busy, "loading", "list 1"} << ids(5, 5) << 1
            << expiry << 30 << none;
        QTest::newRow("a reload in expiry mode reads the expiring products")
            << QStringList{"load", "expiry 30", "reload"} << QStringList{"page 1", "expiry 30", "expiry 30"}
            << QStringList{"loading", "list 3", "loading", "list 1", "list 1"} << ids(5, 5) << 1 << expiry
            << 30 << none;
    }

    void steps()
    {
        QFETCH(QStringList, steps);
        FakeLists service;
        service.catalogue = catalogueOf(7);
        service.expiring = {numbered(5)};
        ProductListCubit cubit(service);
        QStringList states;
        connect(&cubit, &CubitBase::changed, this, [&] { states << described(cubit.state()); });
        std::vector<QCoro::Task<>> started;
        for (const QString &step : steps) {
            const QString call = step.section(u' ', 1);
            if (step.startsWith(QLatin1String("hold ")))
                service.hold(call);
            else if (step.startsWith(QLatin1String("fail ")))
                service.failing.insert(call);
            else if (step.startsWith(QLatin1String("release ")))
                service.release(call);
            else if (step.startsWith(QLatin1String("start ")))
                started.push_back(begin(cubit, call));
            else
                awaitTask(begin(cubit, step));
        }
        QTRY_VERIFY(std::all_of(started.cbegin(), started.cend(), [](const auto &t) { return t.isReady(); }));

        QTEST(service.calls, "calls");
        QTEST(states, "states");
        QTEST(shownIds(cubit.state()), "shown");
        QTEST(cubit.query().page, "page");
        QTEST(cubit.query().mode, "mode");
        QTEST(cubit.query().expiryDays, "days");
        QTEST(snacks, "messages");
    }

    // After the product form, the current page is read again: a changed product takes its fresh record in its
    // place, an unchanged one keeps its record (and so its card), a new one is added, none is taken away.
    void aReloadRefreshesWhatIsShown()
    {
        FakeLists service;
        service.catalogue = catalogueOf(7);
        ProductListCubit cubit(service);
        awaitTask(cubit.load());
        awaitTask(cubit.nextPage());
        const auto before = std::get<ProductListShown>(cubit.state()).products;

        service.catalogue.removeAt(3); // p04 deleted elsewhere: p07 moves up
        service.catalogue[3] = numbered(5, QStringLiteral("Tea 250 g")); // p05 edited
        awaitTask(cubit.reload());

        QCOMPARE(service.calls, pages(1, 2) << "page 2");
        const auto &after = std::get<ProductListShown>(cubit.state());
        QCOMPARE(shownIds(after), ids(1, 7));
        QCOMPARE(after.products[4]->name, std::optional(QStringLiteral("Tea 250 g")));
        QCOMPARE(after.products[5], before[5]);
        QCOMPARE(after.products[3], before[3]);
        QCOMPARE(after.query.page, 2);
        QVERIFY(!after.loadingMore);
    }

    // A product whose deletion runs leaves the list at once; when the deletion fails it comes back where it
    // was, unless the list shows it again already.
    void aWithdrawnProductComesBackWhereItWas()
    {
        FakeLists service;
        service.catalogue = catalogueOf(3);
        ProductListCubit cubit(service);
        awaitTask(cubit.load());
        const ShownProduct second = std::get<ProductListShown>(cubit.state()).products[1];

        QCOMPARE(cubit.withdraw(second), std::optional<qsizetype>(1));
        QCOMPARE(shownIds(cubit.state()), (QStringList{"p01", "p03"}));
        QCOMPARE(cubit.withdraw(second), std::nullopt);
        cubit.restore(second, 1);
        QCOMPARE(shownIds(cubit.state()), ids(1, 3));

        QVERIFY(cubit.withdraw(second));
        awaitTask(cubit.reload()); // the backend still lists it
        QCOMPARE(shownIds(cubit.state()), (QStringList{"p01", "p03", "p02"}));
        cubit.restore(second, 1);
        QCOMPARE(shownIds(cubit.state()), (QStringList{"p01", "p03", "p02"}));
    }

    // The screen went away while a page was on its way: the reply touches nothing.
    void aHolderGoneBeforeItsReplyIsLeftAlone()
    {
        FakeLists service;
        service.catalogue << numbered(1);
        service.hold(QStringLiteral("page 1"));
        auto cubit = std::make_unique<ProductListCubit>(service);
        auto loading = cubit->load();
        cubit.reset();
        service.release(QStringLiteral("page 1"));
        QTRY_VERIFY(loading.isReady());
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstProductListCubit)
#include "tst_product_list_cubit.moc"
