#include "blocs/entry/product_lookup.h"

#include "models/wire.h"
#include "services/api_v1.h"

#include <QDebug>

const ProductService &ProductLookup::products() const
{
    return m_products ? *m_products : ProductService::shared();
}

QCoro::Task<std::optional<Product>> ProductLookup::productByBarcode(QString code) const
{
    try {
        const ApiReply reply = co_await products().getProductByBarcode(code);
        const Json *inventory = wire::field(reply.body, "inventory");
        if (!inventory)
            throw ReadError("no inventory in the reply");
        co_return Product::fromMap(*inventory);
    } catch (const std::exception &e) {
        qWarning() << "barcode lookup failed:" << e.what();
    }
    co_return std::nullopt;
}
