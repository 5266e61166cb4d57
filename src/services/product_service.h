#pragma once
// The catalogue ("inventory") on the backend: one product, a page, creation, update, deletion.
#include "models/input/product_form_input.h"
#include "models/product.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class ProductService {
public:
    virtual ~ProductService() = default;

    // The one instance the state holders share; screens may make their own.
    static const ProductService &shared();

    // GET "/inventory/<id>"; the product is under "inventory".
    [[nodiscard]] virtual QCoro::Task<ApiReply> getProduct(QString id) const;
    // GET "/inventory/me?page=<page>&limit=20"; the products are under "inventories".
    [[nodiscard]] virtual QCoro::Task<ApiReply> getProducts(int page) const;
    // GET "/inventory/barcode/<code>"; the product is under "inventory".
    [[nodiscard]] virtual QCoro::Task<ApiReply> getProductByBarcode(QString barcode) const;
    // POST "/inventory/new", then the image step; completes with the reply of the POST.
    [[nodiscard]] virtual QCoro::Task<ApiReply> createProduct(ProductFormInput form) const;
    // PUT "/update/inventory/<id>", then the image step; completes with the reply of the PUT.
    [[nodiscard]] virtual QCoro::Task<ApiReply> updateProduct(ProductFormInput form) const;
    // Adds the field "inventoryId" to the form and POSTs it as multipart to "/inventory/image".
    [[nodiscard]] virtual QCoro::Task<ApiReply> uploadImage(FormData form, QString productId) const;
    // DELETE "/del/inventory/<id>".
    [[nodiscard]] virtual QCoro::Task<ApiReply> deleteProduct(Product product) const;

private:
    // After a create or an update: the id under "inventory"/"_id" (a text, else ReadError) goes
    // with an otherwise empty form to the image endpoint; its reply is not used.
    [[nodiscard]] QCoro::Task<> imageStep(ApiReply reply) const;
};
