#pragma once
// The product list's reload and deletion and the product form's save.
#include "blocs/cubit.h"
#include "blocs/product/product_state.h"
#include "services/product_service.h"

#include <qcoro/qcorotask.h>

class ProductCubit : public Cubit<ProductState> {
    Q_OBJECT
public:
    explicit ProductCubit(QObject *parent = nullptr);
    // Tests give their own service; it must outlive the holder.
    explicit ProductCubit(const ProductService &service, QObject *parent = nullptr);

    // gstincludeoptionenable.
    void gst();
    // ProductLoading, then ProductsListRender or ProductsError. A failed request reaches the caller
    // and leaves ProductLoading.
    [[nodiscard]] QCoro::Task<> getProducts(int page);
    // ProductLoading, then ProductCreated or ProductsError: created without an id, updated with one.
    // Backend-client errors (of the request or the image step) become ProductsError; others propagate.
    [[nodiscard]] QCoro::Task<> createProduct(ProductFormInput form);
    // ProductsError when refused (and nothing more); otherwise the reload of `currentPage`, started
    // without awaiting it, also after a backend-client error (which emits ProductsError first).
    [[nodiscard]] QCoro::Task<> deleteProduct(Product product, int currentPage);

private:
    const ProductService &m_service;
};
