#include "blocs/entry/product_lookup.h"

#include "services/outcome.h"

const ProductService &ProductLookup::products() const
{
    return m_products ? *m_products : ProductService::shared();
}

QCoro::Task<std::optional<Product>> ProductLookup::productByBarcode(QString code) const
{
    // a failed look-up was logged where it failed; the caller's bill stays as it is
    Outcome<Product> found = co_await products().getProductByBarcode(std::move(code));
    if (!found)
        co_return std::nullopt;
    co_return std::move(*found);
}
