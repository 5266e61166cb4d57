#pragma once
// The catalogue ("inventory") on the backend: one product, a page, creation, update, deletion. Every call
// completes with its record or the Failure, logged once here.
#include "models/input/product_form_input.h"
#include "models/product.h"
#include "services/api_v1.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class ProductService {
public:
    virtual ~ProductService() = default;

    // The one instance the state holders share; screens may make their own.
    static const ProductService &shared();

    // GET "/inventory/<id>"; the product under "inventory".
    [[nodiscard]] virtual QCoro::Task<Outcome<Product>> getProduct(QString id) const;
    // The same request, the product read as the product form edits it.
    [[nodiscard]] virtual QCoro::Task<Outcome<ProductFormInput>> getProductForm(QString id) const;
    // GET "/inventory/me?page=<page>&limit=20"; the products under "inventories".
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Product>>> getProducts(int page) const;
    // GET "/inventory/barcode/<code>"; the product under "inventory".
    [[nodiscard]] virtual QCoro::Task<Outcome<Product>> getProductByBarcode(QString barcode) const;
    // POST "/inventory/new", then the image step; the stored product's id ("inventory"."_id" of the reply).
    [[nodiscard]] virtual QCoro::Task<Outcome<QString>> createProduct(ProductFormInput form) const;
    // PUT "/update/inventory/<id>", then the image step; the stored product's id, as above.
    [[nodiscard]] virtual QCoro::Task<Outcome<QString>> updateProduct(ProductFormInput form) const;
    // Adds the field "inventoryId" to the form and POSTs it as multipart to "/inventory/image".
    [[nodiscard]] virtual QCoro::Task<Done> uploadImage(FormData form, QString productId) const;
    // DELETE "/del/inventory/<id>".
    [[nodiscard]] virtual QCoro::Task<Done> deleteProduct(Product product) const;

private:
    // After a create or an update: the id under "inventory"/"_id" (a text, else ReadError) goes with an
    // otherwise empty form to the image endpoint, whose reply is not used.
    [[nodiscard]] QCoro::Task<QString> withImageStep(QCoro::Task<ApiReply> request) const;
    [[nodiscard]] QCoro::Task<> sendImage(FormData form, QString productId) const;
};
