#include "blocs/product/product_cubit.h"

#include "services/detach.h"
#include "services/error_message.h"
#include "services/outcome.h"
#include "services/service_util.h"

#include <QPointer>

ProductCubit::ProductCubit(QObject *parent) : ProductCubit(ProductService::shared(), parent) {}

ProductCubit::ProductCubit(const ProductService &service, QObject *parent)
    : Cubit<ProductState>(ProductInitial{}, parent), m_service(service)
{
}

void ProductCubit::gst() { emitState(gstincludeoptionenable{}); }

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
bool isPictureStep(const Failure &f) { return f.path == QLatin1String("/inventory/image"); }

// Why the save itself failed, when the backend sent no message to say so.
std::optional<QString> unexplained(const Failure &f)
{
    if (isPictureStep(f))
        return std::nullopt;
    if (f.kind == Failure::Kind::refused && !f.backendMessage)
        return QStringLiteral("the server answered %1").arg(f.status);
    if (f.kind == Failure::Kind::unreachable)
        return f.reason;
    return std::nullopt;
}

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
    } catch (const RequestError &) {
        // An unreadable reply is not the client's error: it reaches the caller.
        failure = unexplained(caughtFailure("Saving the product"));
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
    const Outcome<ApiReply> reply = co_await attempt(m_service.deleteProduct(std::move(product)),
                                                     "Deleting a product");
    if (!self)
        co_return;
    if (!reply) {
        // The page is read again all the same.
        emitState(ProductsError{});
    } else if (!svc::accepted(*reply)) {
        emitState(ProductsError{});
        co_return;
    }
    detach(getProducts(currentPage), "reloading the product page");
}
