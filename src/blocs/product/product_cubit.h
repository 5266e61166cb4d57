#pragma once
// The product list's reload and deletion and the product form's save.
#include "blocs/cubit.h"
#include "blocs/product/product_state.h"
#include "services/product_service.h"
#include "services/search_product.h"

#include <qcoro/qcorotask.h>

#include <optional>

class ProductCubit : public Cubit<ProductState> {
    Q_OBJECT
public:
    explicit ProductCubit(QObject *parent = nullptr);
    // Tests give their own service; it must outlive the holder.
    explicit ProductCubit(const ProductService &service, QObject *parent = nullptr);

    // gstincludeoptionenable.
    void gst();
    // ProductLoading, then ProductsListRender or ProductsError.
    [[nodiscard]] QCoro::Task<> getProducts(int page);
    // ProductLoading, then ProductCreated or ProductsError: created without an id, updated with one.
    // A failure of the save itself that the backend did not explain goes to the red snack bar too.
    [[nodiscard]] QCoro::Task<> createProduct(ProductFormInput form);
    // The reload of `currentPage`, started without awaiting it; a failure emits ProductsError first.
    [[nodiscard]] QCoro::Task<> deleteProduct(Product product, int currentPage);

    // The stored product as the form edits it; none when it could not be read (the failure is logged).
    [[nodiscard]] static QCoro::Task<std::optional<ProductFormInput>>
    productToEdit(QString id, const ProductService &service = ProductService::shared());
    // The catalogue's product with its current prices; none when it could not be read.
    [[nodiscard]] static QCoro::Task<std::optional<Product>>
    catalogueProduct(QString id, const ProductService &service = ProductService::shared());
    // The products the keyword finds; none when the search failed.
    [[nodiscard]] static QCoro::Task<QList<Product>>
    searchProducts(QString keyword, const SearchProductServices &service = SearchProductServices::shared());
    // The products named like a sub-product row, looked up before a save; none when the search failed, and
    // a failure the backend did not explain itself says so in the red snack bar.
    [[nodiscard]] static QCoro::Task<std::optional<QList<Product>>>
    lookUpSubProduct(QString name, const SearchProductServices &service = SearchProductServices::shared());

private:
    const ProductService &m_service;
};
