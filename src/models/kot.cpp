#include "models/kot.h"

Item Item::fromMap(const Json &map)
{
    wire::requireObject(map, "KOT item");
    Item i;
    i.name = wire::readAsText(map, "name");
    i.quantity = wire::readNumberRequired(map, "quantity");
    i.createdAt = wire::readDateTime(map, "createdAt");
    return i;
}

Json Item::toMap() const
{
    Json m = Json::object();
    m["name"] = wire::text(name);
    m["quantity"] = quantity;
    m["createdAt"] = wire::text(wire::localTimeText(createdAt));
    return m;
}

Kot Kot::fromMap(const Json &map)
{
    wire::requireObject(map, "KOT");
    Kot k;
    k.id = wire::readText(map, "_id");
    k.kotId = wire::readText(map, "kotId");
    const Json *items = wire::field(map, "item");
    if (!items || !items->is_array())
        throw ReadError("\"item\": expected a list");
    for (const Json &e : *items)
        k.item.append(Item::fromMap(e));
    return k;
}
