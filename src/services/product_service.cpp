#include "services/product_service.h"

#include "services/service_util.h"

namespace {

constexpr const char *saving = "Saving the product";

// The object under "inventory" of a reply; throws ReadError without one.
const Json &inventoryOf(const ApiReply &reply)
{
    wire::requireObject(reply.body, "product reply");
    const Json *inventory = wire::field(reply.body, "inventory");
    if (!inventory)
        throw ReadError("\"inventory\": expected an object");
    wire::requireObject(*inventory, "\"inventory\"");
    return *inventory;
}

QString productPath(const QString &id) { return QStringLiteral("/inventory/") + wire::pathSegment(id); }

[[nodiscard]] QCoro::Task<Product> productAt(QString path)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path);
    co_return Product::fromMap(inventoryOf(reply));
}

[[nodiscard]] QCoro::Task<ProductFormInput> formAt(QString path)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path);
    co_return ProductFormInput::fromMap(inventoryOf(reply));
}

[[nodiscard]] QCoro::Task<QList<Product>> pageOf(int page)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/inventory/me"),
                                                             svc::pageQuery(page));
    QList<Product> products;
    for (const Json &element : svc::listAt(reply.body, "inventories"))
        products.append(Product::fromMap(element));
    co_return products;
}

} // namespace

const ProductService &ProductService::shared()
{
    static const ProductService instance;
    return instance;
}

QCoro::Task<Outcome<Product>> ProductService::getProduct(QString id) const
{
    co_return co_await attempt(productAt(productPath(id)), "Loading a product");
}

QCoro::Task<Outcome<ProductFormInput>> ProductService::getProductForm(QString id) const
{
    co_return co_await attempt(formAt(productPath(id)), "Loading a product");
}

QCoro::Task<Outcome<QList<Product>>> ProductService::getProducts(int page) const
{
    co_return co_await attempt(pageOf(page), "Loading the products");
}

QCoro::Task<Outcome<Product>> ProductService::getProductByBarcode(QString barcode) const
{
    co_return co_await attempt(productAt(QStringLiteral("/inventory/barcode/") + wire::pathSegment(barcode)),
                               "Looking up a barcode");
}

QCoro::Task<Outcome<QString>> ProductService::createProduct(ProductFormInput form) const
{
    co_return co_await attempt(
        withImageStep(ApiV1Service::postRequest(QStringLiteral("/inventory/new"), form.toMap())), saving);
}

QCoro::Task<Outcome<QString>> ProductService::updateProduct(ProductFormInput form) const
{
    co_return co_await attempt(
        withImageStep(ApiV1Service::putRequest(QStringLiteral("/update/inventory/") + svc::segment(form.id),
                                               form.toMap())),
        saving);
}

QCoro::Task<Done> ProductService::uploadImage(FormData form, QString productId) const
{
    co_return co_await attempt(sendImage(std::move(form), std::move(productId)), "Sending a product's image");
}

QCoro::Task<Done> ProductService::deleteProduct(Product product) const
{
    co_return co_await attempt(
        svc::sent(ApiV1Service::deleteRequest(QStringLiteral("/del/inventory/") + svc::segment(product.id))),
        "Deleting a product");
}

QCoro::Task<> ProductService::sendImage(FormData form, QString productId) const
{
    form.addField(QStringLiteral("inventoryId"), productId);
    co_await ApiV1Service::postRequest(QStringLiteral("/inventory/image"), std::nullopt, std::move(form));
}

QCoro::Task<QString> ProductService::withImageStep(QCoro::Task<ApiReply> request) const
{
    const ApiReply reply = co_await std::move(request);
    const std::optional<QString> id = wire::readText(inventoryOf(reply), "_id");
    if (!id)
        throw ReadError("\"inventory\".\"_id\": expected a text");
    // No picture travels from this client: the form carries the id alone.
    co_await sendImage(FormData{}, *id);
    co_return *id;
}
