#include "models/product.h"

#include "models/json_read.h"

Product Product::fromMap(const Json &map)
{
    wire::requireObject(map, "product");
    Product p;
    p.name = wire::readText(map, "name");
    p.sellingPrice = wire::readParsedNumber(map, "sellingPrice", 0.0);
    p.barCode = wire::readText(map, "barCode");
    p.quantity = wire::readNumber(map, "quantity", 0);
    p.purchasePrice = wire::readParsedNumber(map, "purchasePrice", 0.0);
    p.user = wire::readText(map, "user");
    p.image = wire::readText(map, "image");
    p.id = wire::readText(map, "_id");
    p.hsn = wire::readText(map, "hsn");
    p.mrp = wire::readNumberOpt(map, "mrp");
    p.createdAt = wire::readDateTime(map, "createdAt");
    p.revision = wire::readInteger(map, "__v");
    p.GSTRate = wire::readAsText(map, "GSTRate");
    p.saleCGST = wire::readAsText(map, "saleCGST");
    p.saleIGST = wire::readAsText(map, "saleIGST");
    p.saleSGST = wire::readAsText(map, "saleSGST");
    p.baseSellingPrice = wire::readAsText(map, "baseSellingPrice");
    p.purchaseCGST = wire::readAsText(map, "purchaseCGST");
    p.purchaseIGST = wire::readAsText(map, "purchaseIGST");
    p.purchaseSGST = wire::readAsText(map, "purchaseSGST");
    p.basePurchasePrice = wire::readAsText(map, "basePurchasePrice");
    p.quantityToBeSold = wire::readNumberOpt(map, "quantityToBeSold");
    p.sellerName = wire::readAsText(map, "sellerName");
    p.batchNumber = wire::readText(map, "batchNumber");
    p.expiryDate = wire::readDatePrefix(map, "expiryDate");
    return p;
}

Json Product::toMapForBilling() const
{
    // GST texts go only when the product has them.
    const auto putGst = [](Json &m, const char *key, const std::optional<QString> &v) {
        if (v && *v != u"null")
            m[key] = v->toStdString();
    };
    Json m = Json::object();
    m["name"] = wire::text(name);
    m["sellingPrice"] = sellingPrice;
    m["barCode"] = wire::text(barCode);
    m["image"] = wire::text(image);
    m["quantity"] = quantity;
    m["user"] = wire::text(user);
    m["hsn"] = wire::text(hsn);
    if (mrp)
        m["mrp"] = *mrp;
    m["_id"] = wire::text(id);
    m["purchasePrice"] = purchasePrice;
    m["createdAt"] = createdAt ? wire::text(wire::localTimeText(*createdAt)) : Json(nullptr);
    m["__v"] = revision ? Json(*revision) : Json(nullptr);
    putGst(m, "GSTRate", GSTRate);
    putGst(m, "saleSGST", saleSGST);
    putGst(m, "saleCGST", saleCGST);
    putGst(m, "saleIGST", saleIGST);
    putGst(m, "baseSellingPrice", baseSellingPrice);
    putGst(m, "purchaseSGST", purchaseSGST);
    putGst(m, "purchaseCGST", purchaseCGST);
    putGst(m, "purchaseIGST", purchaseIGST);
    putGst(m, "basePurchasePrice", basePurchasePrice);
    m["sellerName"] = wire::text(sellerName);
    m["batchNumber"] = wire::text(batchNumber);
    m["quantityToBeSold"] = wire::number(quantityToBeSold);
    return m;
}

Product ProductReader::read(const Json &map)
{
    const Json *id = map.is_object() ? wire::field(map, "_id") : nullptr;
    if (!id || !id->is_string())
        return Product::fromMap(map);
    std::vector<Seen> &seen = m_seen[id->get_ref<const std::string &>()];
    for (const Seen &s : seen)
        if (wire::sameJson(s.map, map))
            return s.product;
    seen.push_back(Seen{map, Product::fromMap(map)});
    return seen.back().product;
}
