#include "blocs/product/product_cubit.h"

#include "services/detach.h"
#include "services/error_message.h"
#include "services/service_util.h"

#include <QPointer>

ProductCubit::ProductCubit(QObject *parent) : ProductCubit(ProductService::shared(), parent) {}

ProductCubit::ProductCubit(const ProductService &service, QObject *parent)
    : Cubit<ProductState>(ProductInitial{}, parent), m_service(service)
{
}

void ProductCubit::gst()
{
    emitState(gstincludeoptionenable{});
}

QCoro::Task<> ProductCubit::getProducts(int page)
{
    QPointer<ProductCubit> self(this);
    emitState(ProductLoading{});
    const ApiReply reply = co_await m_service.getProducts(page);
    if (!self)
        co_return;
    if (svc::accepted(reply))
        emitState(ProductsListRender{});
    else
        emitState(ProductsError{});
}

namespace {

// The picture request after a stored product: its failure leaves the product saved.
bool isPictureStep(const RequestError &e) { return e.path == QLatin1String("/inventory/image"); }

} // namespace

QCoro::Task<> ProductCubit::createProduct(ProductFormInput form)
{
    QPointer<ProductCubit> self(this);
    emitState(ProductLoading{});
    bool accepted = false;
    std::optional<QString> failure; // why the save itself failed, when no backend message said so
    try {
        // Kept as two statements: the compiler mishandles co_await inside a conditional expression.
        ApiReply reply;
        if (form.id)
            reply = co_await m_service.updateProduct(std::move(form));
        else
            reply = co_await m_service.createProduct(std::move(form));
        accepted = svc::accepted(reply);
    } catch (const ApiError &e) {
        if (!e.message() && !isPictureStep(e))
            failure = QStringLiteral("the server answered %1").arg(e.status());
    } catch (const NetworkError &e) {
        if (!isPictureStep(e))
            failure = e.reason;
    } catch (const RequestError &) {
        accepted = false;
    }
    // The form closed when the save started: without this the product or the edit would be lost unseen.
    if (failure)
        showErrorMessage(QStringLiteral("The product could not be saved: ") + *failure);
    if (!self)
        co_return;
    if (accepted)
        emitState(ProductCreated{});
    else
        emitState(ProductsError{});
}

QCoro::Task<> ProductCubit::deleteProduct(Product product, int currentPage)
{
    QPointer<ProductCubit> self(this);
    bool failed = false;
    try {
        const ApiReply reply = co_await m_service.deleteProduct(std::move(product));
        if (!svc::accepted(reply)) {
            if (self)
                emitState(ProductsError{});
            co_return;
        }
    } catch (const RequestError &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        emitState(ProductsError{});
    detach(getProducts(currentPage), "reloading the product page");
}
