#include "services/product_service.h"

#include "services/service_util.h"

const ProductService &ProductService::shared()
{
    static const ProductService instance;
    return instance;
}

QCoro::Task<ApiReply> ProductService::getProduct(QString id) const
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/inventory/") + wire::pathSegment(id));
}

QCoro::Task<ApiReply> ProductService::getProducts(int page) const
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/inventory/me"), svc::pageQuery(page));
}

QCoro::Task<ApiReply> ProductService::getProductByBarcode(QString barcode) const
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/inventory/barcode/")
                                                + wire::pathSegment(barcode));
}

QCoro::Task<ApiReply> ProductService::createProduct(ProductFormInput form) const
{
    const ApiReply reply = co_await ApiV1Service::postRequest(QStringLiteral("/inventory/new"), form.toMap());
    co_await imageStep(reply);
    co_return reply;
}

QCoro::Task<ApiReply> ProductService::updateProduct(ProductFormInput form) const
{
    const ApiReply reply = co_await ApiV1Service::putRequest(
        QStringLiteral("/update/inventory/") + svc::segment(form.id), form.toMap());
    co_await imageStep(reply);
    co_return reply;
}

QCoro::Task<ApiReply> ProductService::uploadImage(FormData form, QString productId) const
{
    form.addField(QStringLiteral("inventoryId"), productId);
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/inventory/image"), std::nullopt,
                                                 std::move(form));
}

QCoro::Task<ApiReply> ProductService::deleteProduct(Product product) const
{
    co_return co_await ApiV1Service::deleteRequest(QStringLiteral("/del/inventory/")
                                                   + svc::segment(product.id));
}

QCoro::Task<> ProductService::imageStep(ApiReply reply) const
{
    wire::requireObject(reply.body, "product reply");
    const Json *inventory = wire::field(reply.body, "inventory");
    if (!inventory)
        throw ReadError("\"inventory\": expected an object");
    wire::requireObject(*inventory, "\"inventory\"");
    const std::optional<QString> id = wire::readText(*inventory, "_id");
    if (!id)
        throw ReadError("\"inventory\".\"_id\": expected a text");
    // No picture travels from this client: the form carries the id alone.
    co_await uploadImage(FormData{}, *id);
}
