#pragma once
// The product grid's list: the catalogue read page by page, a keyword's matches, the products about to
// expire. A reply meant for a list that has since been replaced adds nothing.
#include "blocs/cubit.h"
#include "blocs/product/product_list_state.h"
#include "services/search_product.h"

#include <qcoro/qcorotask.h>

#include <optional>

class ProductListCubit : public Cubit<ProductListState> {
    Q_OBJECT
public:
    explicit ProductListCubit(QObject *parent = nullptr);
    // Tests give their own service; it must outlive the holder.
    explicit ProductListCubit(const SearchProductServices &service, QObject *parent = nullptr);

    // In the red snack bar when the expiring products are read and there are none.
    static inline const QString nothingExpiring = QStringLiteral(
        " No items expiring within the specified days.");

    // The query of the current state.
    const ProductListQuery &query() const;

    // ProductListLoading, then ProductListShown with the query's read (its page of the catalogue, or the
    // expiring products), or ProductListFailed. The first load, and "Retry".
    [[nodiscard]] QCoro::Task<> load();
    // The next page added to the shown list, the loading flag on meanwhile. A failed page is asked for again
    // next time; an empty page adds nothing, and the next scroll asks for the one after. Does nothing unless a list is shown and no
    // page is loading.
    [[nodiscard]] QCoro::Task<> nextPage();
    // A non-empty keyword's matches replace the list when they arrive, the query left as it is; only the
    // latest keyword's are shown, and a failed search leaves the list as it was.
    [[nodiscard]] QCoro::Task<> search(QString keyword);
    // The products expiring within `days` replace the list, which stays in the expiry mode.
    [[nodiscard]] QCoro::Task<> filterByExpiry(int days);
    // The query's read again, once a product may have changed: the products shown take their fresh records
    // where they are, new ones are added. Without a list shown, the first load again.
    [[nodiscard]] QCoro::Task<> reload();

    // Takes a record out of the shown list while its deletion runs; where it was, none when it is not shown.
    std::optional<qsizetype> withdraw(const ShownProduct &record);
    // Puts a record back at `at` (at most the end) unless the list shows its product already.
    void restore(ShownProduct record, qsizetype at);

private:
    [[nodiscard]] QCoro::Task<> firstRead(ProductListQuery query);
    [[nodiscard]] QCoro::Task<Outcome<QList<Product>>> read(ProductListQuery query) const;

    const SearchProductServices &m_service;
    quint64 m_listSerial = 0; // bumped when the shown list is replaced
    quint64 m_searchSerial = 0;
};
