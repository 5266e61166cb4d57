#pragma once
// The product picker and catalogue list: a grid of product cards, paged on scroll, searchable, filterable by
// expiry. Picking for an order, "Continue" closes the screen with the picked products (a QList<Product>, each
// with quantityToBeSold set); leaving by the back arrow gives nothing. Browsing, the cards' menus edit, copy and
// delete products behind the PIN guard.
#include "blocs/product/product_list_state.h"
#include "models/order_type.h"
#include "models/product.h"
#include "models/route_args.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class CustomButton;
class CustomTextField2;
class ListArea;
class ProductCardHorizontal;
class ProductCubit;
class ProductListCubit;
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
    int page() const;
    QString listMode() const;
    int expiryDays() const;
    bool isLoadingMore() const;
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
    struct Cell {
        QWidget *widget = nullptr;
        ProductCardHorizontal *card = nullptr;
        QWidget *check = nullptr;
        const Product *shows = nullptr;
    };
    static QString keyOf(const ShownProduct &product);

    void scrollListener();
    void getData(int days);

    void selectProduct(const Product &product);
    void increaseTheQuantity(const Product &product, double quantity);
    void decreaseTheQuantity(const Product &product);
    void setQuantityToBeSold(const Product &product, double quantity);
    Product *pickedEntry(const QString &id);
    void removePicked(const QString &id);

    void onContinue();
    [[nodiscard]] QCoro::Task<> guardedMenuAction(ShownProduct product, int entry);
    [[nodiscard]] QCoro::Task<> deleteProduct(ShownProduct product);
    [[nodiscard]] QCoro::Task<> openProductForm(CreateProductArgs args, bool reloadAfter);

    // Draws the holder's state: the cards of the shown list and the area's progress, failure or empty text.
    void redraw();
    void drawGrid(const QList<ShownProduct> &shown, bool loadingMore);
    Cell &cellFor(const ShownProduct &product);

    ProductListPageArgs m_args;
    QList<Product> m_products; // the picked ones, each with its picked quantity in quantityToBeSold
    bool m_started = false;

    ProductListCubit *m_list;
    ProductCubit *m_productCubit;

    TextController *m_searchText;
    CustomTextField2 *m_search = nullptr;
    ListArea *m_views = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_gridContent = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_loadingCell = nullptr;
    QHash<QString, Cell> m_cells;
};
