#include "models/online_order.h"

namespace {

Json integer(const std::optional<qint64> &value) { return value ? Json(*value) : Json(nullptr); }

} // namespace

ConsumerAddress ConsumerAddress::fromJson(const Json &map)
{
    wire::requireObject(map, "addresses");
    ConsumerAddress a;
    a.name = wire::readText(map, "name");
    a.state = wire::readText(map, "state");
    a.city = wire::readText(map, "city");
    a.phoneNumber = wire::readInteger(map, "phoneNumber");
    a.pinCode = wire::readText(map, "pinCode");
    a.streetAddress = wire::readText(map, "streetAddress");
    a.additionalInfo = wire::readText(map, "additionalInfo");
    a.landmark = wire::readText(map, "landmark");
    a.latitude = wire::readText(map, "latitude");
    a.longitude = wire::readText(map, "longitude");
    return a;
}

Json ConsumerAddress::toJson() const
{
    Json out = Json::object();
    out["name"] = wire::text(name);
    out["state"] = wire::text(state);
    out["city"] = wire::text(city);
    out["phoneNumber"] = integer(phoneNumber);
    out["pinCode"] = wire::text(pinCode);
    out["streetAddress"] = wire::text(streetAddress);
    out["additionalInfo"] = wire::text(additionalInfo);
    out["landmark"] = wire::text(landmark);
    out["latitude"] = wire::text(latitude);
    out["longitude"] = wire::text(longitude);
    return out;
}

Items Items::fromJson(const Json &map)
{
    wire::requireObject(map, "items");
    Items i;
    i.productId = wire::readText(map, "productId");
    i.productName = wire::readText(map, "productName");
    i.productPrice = wire::readInteger(map, "productPrice");
    i.productImage = wire::readText(map, "productImage");
    i.quantity = wire::readInteger(map, "quantity");
    i.status = wire::readText(map, "status");
    i.sellerId = wire::readText(map, "sellerId");
    i.sellerName = wire::readText(map, "sellerName");
    i.id = wire::readText(map, "_id");
    return i;
}

Json Items::toJson() const
{
    Json out = Json::object();
    out["productId"] = wire::text(productId);
    out["productName"] = wire::text(productName);
    out["productPrice"] = integer(productPrice);
    out["productImage"] = wire::text(productImage);
    out["quantity"] = integer(quantity);
    out["status"] = wire::text(status);
    out["sellerId"] = wire::text(sellerId);
    out["sellerName"] = wire::text(sellerName);
    out["_id"] = wire::text(id);
    return out;
}

OnlineOrder OnlineOrder::fromJson(const Json &map)
{
    wire::requireObject(map, "online order");
    OnlineOrder o;
    if (const Json *address = wire::field(map, "addresses"))
        o.addresses = ConsumerAddress::fromJson(*address);
    o.id = wire::readText(map, "_id");
    if (const Json *items = wire::field(map, "items")) {
        if (!items->is_array())
            throw ReadError("\"items\" must be a list");
        QList<Items> lines;
        for (const Json &item : *items)
            lines.append(Items::fromJson(item));
        o.items = std::move(lines);
    }
    o.consumer = wire::readText(map, "consumer");
    o.createdAt = wire::readText(map, "createdAt");
    o.revision = wire::readInteger(map, "__v");
    return o;
}

Json OnlineOrder::toJson() const
{
    Json out = Json::object();
    if (addresses)
        out["addresses"] = addresses->toJson();
    out["_id"] = wire::text(id);
    if (items) {
        Json lines = Json::array();
        for (const Items &item : *items)
            lines.push_back(item.toJson());
        out["items"] = std::move(lines);
    }
    out["consumer"] = wire::text(consumer);
    out["createdAt"] = wire::text(createdAt);
    out["__v"] = integer(revision);
    return out;
}
