#include "models/sub_product.h"

SubProduct SubProduct::fromMap(const Json &map)
{
    wire::requireObject(map, "sub-product");
    SubProduct s;
    s.name = wire::readText(map, "name");
    s.inventoryId = wire::readText(map, "inventoryId");
    s.quantity = wire::readNumberRequired(map, "quantity");
    return s;
}

Json SubProduct::toMap() const
{
    Json m = Json::object();
    m["name"] = wire::text(name);
    m["inventoryId"] = wire::text(inventoryId);
    m["quantity"] = quantity;
    return m;
}
