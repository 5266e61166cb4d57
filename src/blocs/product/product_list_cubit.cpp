#include "blocs/product/product_list_cubit.h"

#include "services/error_message.h"
#include "services/outcome.h"

#include <QPointer>

#include <algorithm>

namespace {

// Adds the fetched products in the order received. A product the list shows already keeps its place: with
// `refresh` it takes the fetched record when that differs, else the fetched one adds nothing.
void merge(QList<ShownProduct> &shown, QList<Product> fetched, bool refresh)
{
    for (Product &product : fetched) {
        const auto same = [&](const ShownProduct &p) { return p->id == product.id; };
        const auto at = product.id ? std::find_if(shown.begin(), shown.end(), same) : shown.end();
        if (at == shown.end())
            shown.append(std::make_shared<const Product>(std::move(product)));
        else if (refresh && **at != product)
            *at = std::make_shared<const Product>(std::move(product));
    }
}

} // namespace

ProductListCubit::ProductListCubit(QObject *parent)
    : ProductListCubit(SearchProductServices::shared(), parent)
{
}

ProductListCubit::ProductListCubit(const SearchProductServices &service, QObject *parent)
    : Cubit<ProductListState>(ProductListLoading{}, parent), m_service(service)
{
}

const ProductListQuery &ProductListCubit::query() const
{
    return std::visit([](const auto &s) -> const ProductListQuery & { return s.query; }, state());
}

QCoro::Task<Outcome<QList<Product>>> ProductListCubit::read(ProductListQuery query) const
{
    std::optional<Outcome<QList<Product>>> fetched;
    if (query.mode == ProductListQuery::expiry)
        fetched = co_await m_service.searchByExpiry(query.expiryDays);
    else
        fetched = co_await m_service.allproduct(query.page);
    if (*fetched && (*fetched)->isEmpty() && query.mode == ProductListQuery::expiry)
        showErrorMessage(nothingExpiring);
    co_return std::move(*fetched);
}

QCoro::Task<> ProductListCubit::load() { return firstRead(query()); }

QCoro::Task<> ProductListCubit::filterByExpiry(int days)
{
    ProductListQuery query = this->query();
    query.mode = ProductListQuery::expiry;
    query.expiryDays = days;
    return firstRead(std::move(query));
}

QCoro::Task<> ProductListCubit::firstRead(ProductListQuery query)
{
    QPointer<ProductListCubit> self(this);
    const quint64 serial = ++m_listSerial;
    emitState(ProductListLoading{query});
    auto reading = read(query);
    Outcome<QList<Product>> fetched = co_await std::move(reading);
    if (!self || serial != m_listSerial)
        co_return;
    if (!fetched) {
        emitState(ProductListFailed{std::move(query), shownMessage(fetched.failure())});
        co_return;
    }
    ProductListShown shown;
    shown.query = std::move(query);
    merge(shown.products, std::move(*fetched), false);
    emitState(std::move(shown));
}

QCoro::Task<> ProductListCubit::nextPage()
{
    const auto *shown = std::get_if<ProductListShown>(&state());
    if (!shown || shown->loadingMore)
        co_return;
    QPointer<ProductListCubit> self(this);
    const quint64 serial = m_listSerial;
    ProductListShown asking = *shown;
    asking.query.page += 1;
    asking.loadingMore = true;
    emitState(asking);
    auto reading = read(asking.query);
    Outcome<QList<Product>> fetched = co_await std::move(reading);
    // A list that replaced this one has its own state.
    if (!self || serial != m_listSerial)
        co_return;
    const auto *now = std::get_if<ProductListShown>(&state());
    if (!now)
        co_return;
    ProductListShown next = *now;
    next.loadingMore = false;
    if (!fetched) {
        // Asked for again at the next scroll to the end, not skipped.
        if (next.query.mode == ProductListQuery::normalSearch)
            next.query.page -= 1;
    } else {
        merge(next.products, std::move(*fetched), false);
    }
    emitState(std::move(next));
}

QCoro::Task<> ProductListCubit::search(QString keyword)
{
    if (keyword.isEmpty())
        co_return; // the last result stays
    QPointer<ProductListCubit> self(this);
    const quint64 asked = ++m_searchSerial;
    Outcome<QList<Product>> found = co_await m_service.searchproduct(std::move(keyword));
    // Replies can overtake each other: only the one for the latest keyword is shown.
    if (!self || !found || asked != m_searchSerial)
        co_return;
    ++m_listSerial;
    ProductListShown shown;
    shown.query = query();
    merge(shown.products, std::move(*found), false);
    emitState(std::move(shown));
}

QCoro::Task<> ProductListCubit::reload()
{
    const auto *shown = std::get_if<ProductListShown>(&state());
    if (!shown) {
        auto loading = load();
        co_await std::move(loading);
        co_return;
    }
    QPointer<ProductListCubit> self(this);
    const quint64 serial = m_listSerial;
    auto reading = read(shown->query);
    Outcome<QList<Product>> fetched = co_await std::move(reading);
    if (!self || serial != m_listSerial || !fetched)
        co_return;
    const auto *now = std::get_if<ProductListShown>(&state());
    if (!now)
        co_return;
    ProductListShown next = *now;
    merge(next.products, std::move(*fetched), true);
    emitState(std::move(next));
}

std::optional<qsizetype> ProductListCubit::withdraw(const ShownProduct &record)
{
    const auto *shown = std::get_if<ProductListShown>(&state());
    const qsizetype at = shown ? shown->products.indexOf(record) : -1;
    if (at < 0)
        return std::nullopt;
    ProductListShown next = *shown;
    next.products.removeAt(at);
    emitState(std::move(next));
    return at;
}

void ProductListCubit::restore(ShownProduct record, qsizetype at)
{
    const auto *shown = std::get_if<ProductListShown>(&state());
    if (!shown)
        return;
    const bool present = std::any_of(shown->products.cbegin(), shown->products.cend(),
                                     [&](const ShownProduct &p) { return p->id && p->id == record->id; });
    if (present)
        return;
    ProductListShown next = *shown;
    next.products.insert(std::min(at, next.products.size()), std::move(record));
    emitState(std::move(next));
}
