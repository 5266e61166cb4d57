#pragma once
// The entry screens' look-up of a scanned code: the product, or none when it cannot be found or read (the
// reason goes to the log; the interceptor has shown the backend's message).
#include "models/product.h"
#include "services/product_service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class ProductLookup {
public:
    // Tests give their own service (null: the shared one); it must outlive the look-up.
    void setProductService(const ProductService *service) { m_products = service; }
    const ProductService &products() const;

    // The product under "inventory" of the code's reply. Holds nothing of the look-up once its request is
    // on its way, so the screen may go meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<Product>> productByBarcode(QString code) const;

private:
    const ProductService *m_products = nullptr;
};
