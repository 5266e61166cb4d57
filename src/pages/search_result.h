#pragma once
// The product picker and catalogue list: a grid of product cards, paged on scroll, searchable, filterable by
// expiry. Picking for an order, "Continue" closes the screen with the picked products (a QList<Product>, each
// with quantityToBeSold set); leaving by the back arrow gives nothing. Browsing, the cards' menus edit, copy and
// delete products behind the PIN guard.
#include "models/order_type.h"
#include "models/product.h"
#include "models/route_args.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class CustomButton;
class CustomTextField2;
class ListArea;
class ProductCardHorizontal;
class ProductCubit;
class QGridLayout;
class QLabel;
class QScrollArea;
class TextController;

class SearchProductListScreen : public Page {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;

    explicit SearchProductListScreen(ProductListPageArgs args, QWidget *parent = nullptr);
    ~SearchProductListScreen() override;

    const ProductListPageArgs &args() const { return m_args; }

    // What the screen holds, for its tests.
    QList<Product> shownProducts() const;
    QList<Product> pickedProducts() const;
    int page() const { return m_page; }
    QString listMode() const { return m_listMode; }
    int expiryDays() const { return m_expiryDays; }
    bool isLoadingMore() const { return m_loading; }
    ProductCardHorizontal *cardOf(const QString &productId) const;
    bool showsCheckMark(const QString &productId) const;
    QScrollArea *grid() const { return m_scroll; }
    CustomTextField2 *searchField() const { return m_search; }
    // The products, the empty text, or a failed first load with "Retry".
    ListArea *listArea() const { return m_views; }

    // The picked quantity of a product: its entry among the picked ones, 0 when it has none.
    double countNoOfQuatityInArray(const Product &product) const;
    // The quantity of the calling order's line of the product (the last such line), 0 when there is none.
    double inOrderQuantity(const Product &product) const;

protected:
    void onShown() override;
    void dispose() override;

private:
    using ProductPtr = std::shared_ptr<Product>;
    struct Cell {
        QWidget *widget = nullptr;
        ProductCardHorizontal *card = nullptr;
        QWidget *check = nullptr;
        const Product *shows = nullptr;
    };
    static QString keyOf(const ProductPtr &product);

    // Adds the next page, or the expiring products, to the shown list; what to show when they could not be
    // read, none otherwise.
    [[nodiscard]] QCoro::Task<std::optional<QString>> fetchSearchedProducts();
    // The first page, or the expiring products: a failure shows in place of the empty list.
    [[nodiscard]] QCoro::Task<> loadFirst();
    [[nodiscard]] QCoro::Task<> loadNextPage();
    [[nodiscard]] QCoro::Task<> search(QString text);
    void scrollListener();
    void getData(int days);

    void selectProduct(const ProductPtr &product);
    void increaseTheQuantity(const ProductPtr &product, double quantity);
    void decreaseTheQuantity(const ProductPtr &product);
    void setQuantityToBeSold(const ProductPtr &product, double quantity);
    ProductPtr pickedEntry(const QString &id) const;
    void removePicked(const QString &id);

    void onContinue();
    [[nodiscard]] QCoro::Task<> guardedMenuAction(ProductPtr product, int entry);
    [[nodiscard]] QCoro::Task<> deleteProduct(ProductPtr product);
    [[nodiscard]] QCoro::Task<> openProductForm(CreateProductArgs args, bool reloadAfter);

    void redraw();
    Cell &cellFor(const ProductPtr &product);

    ProductListPageArgs m_args;
    QList<ProductPtr> m_shown;
    QList<ProductPtr> m_products; // the picked ones, each the very record of the shown list that was picked
    int m_page = 1;
    QString m_listMode = QStringLiteral("normalSearch");
    int m_expiryDays = 7;
    bool m_loading = false;
    int m_listGeneration =
        0; // bumped when the shown list is replaced: replies meant for the old one are dropped
    int m_searchGeneration = 0;
    bool m_started = false;

    ProductCubit *m_productCubit;

    TextController *m_searchText;
    CustomTextField2 *m_search = nullptr;
    ListArea *m_views = nullptr;
    std::optional<QString> m_failure; // why the first load failed; none once a load is under way
    QScrollArea *m_scroll = nullptr;
    QWidget *m_gridContent = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_loadingCell = nullptr;
    QHash<QString, Cell> m_cells;
};
