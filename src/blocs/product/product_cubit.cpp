#include "blocs/product/product_cubit.h"

#include "app/detach.h"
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

QCoro::Task<> ProductCubit::createProduct(ProductFormInput form)
{
    QPointer<ProductCubit> self(this);
    emitState(ProductLoading{});
    bool accepted = false;
    try {
        // Kept as two statements: the compiler mishandles co_await inside a conditional expression.
        ApiReply reply;
        if (form.id)
            reply = co_await m_service.updateProduct(std::move(form));
        else
            reply = co_await m_service.createProduct(std::move(form));
        accepted = svc::accepted(reply);
    } catch (const RequestError &) {
        accepted = false;
    }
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
