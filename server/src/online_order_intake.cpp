// Online orders arrive from outside this system: one order as JSON, checked key by key before anything is
// stored. Also the sample online orders of the demo shop.

#include "server.h"

#include "core/crypto.h"
#include "core/database.h"
#include "core/date_time.h"
#include "core/ids.h"
#include "core/json.h"
#include "platform/time_zone.h"
#include "store/online_order_store.h"
#include "store/user_store.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <regex>
#include <set>
#include <stdexcept>
#include <vector>

namespace vserver {

namespace {

constexpr std::size_t kMaxInput = 1024 * 1024;
constexpr std::size_t kMaxText = 2000;
constexpr std::size_t kMaxLines = 500;
constexpr std::int64_t kMaxPrice = 100000000; // rupees
constexpr std::int64_t kMaxQuantity = 1000000;

const std::set<std::string> kStatuses{"pending",   "confirmed", "on the way", "delivered",
                                      "completed", "returned",  "rejected"};

[[noreturn]] void refuse(const std::string &where, const std::string &why)
{
    throw std::invalid_argument(where + ": " + why);
}

void onlyKeys(const Json &object, const std::string &where, std::initializer_list<const char *> keys)
{
    for (const auto &entry : object.items()) {
        const std::string &key = entry.key();
        bool known = false;
        for (const char *k : keys)
            known = known || key == k;
        if (!known)
            refuse(where, "unknown key \"" + key + "\"");
    }
}

std::optional<std::string> text(const Json &object, const std::string &where, const char *key,
                                bool required = false)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required)
            refuse(where, "\"" + std::string(key) + "\" is missing");
        return std::nullopt;
    }
    if (!it->is_string())
        refuse(where, "\"" + std::string(key) + "\" must be a text");
    auto value = it->get<std::string>();
    if (value.find('\0') != std::string::npos)
        refuse(where, "\"" + std::string(key) + "\" must not hold a NUL character");
    if (value.size() > kMaxText)
        refuse(where, "\"" + std::string(key) + "\" is too long");
    if (required && value.empty())
        refuse(where, "\"" + std::string(key) + "\" must not be empty");
    return value;
}

// A whole JSON number only: 12.5 and 12.0 are refused alike, as the client reads these fields.
std::optional<std::int64_t> integer(const Json &object, const std::string &where, const char *key,
                                    std::int64_t min, std::int64_t max, bool required)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required)
            refuse(where, "\"" + std::string(key) + "\" is missing");
        return std::nullopt;
    }
    if (!it->is_number_integer())
        refuse(where, "\"" + std::string(key) + "\" must be a whole number");
    std::int64_t value = 0;
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(max))
            refuse(where, "\"" + std::string(key) + "\" must be from " + std::to_string(min) + " to "
                              + std::to_string(max));
        value = static_cast<std::int64_t>(it->get<std::uint64_t>());
    } else {
        value = it->get<std::int64_t>();
    }
    if (value < min || value > max)
        refuse(where, "\"" + std::string(key) + "\" must be from " + std::to_string(min) + " to "
                          + std::to_string(max));
    return value;
}

// An id given from outside: letters, digits, "-" and "_", at most 64.
std::optional<std::string> recordId(const Json &object, const std::string &where, const char *key)
{
    auto id = text(object, where, key);
    if (id && !std::regex_match(*id, std::regex("[A-Za-z0-9_-]{1,64}")))
        refuse(where, "\"" + std::string(key) + "\" must be 1 to 64 letters, digits, \"-\" or \"_\"");
    return id;
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Json readAddress(const Json &address)
{
    const std::string where = "addresses";
    if (!address.is_object())
        refuse(where, "must be an object");
    onlyKeys(address, where,
             {"name", "state", "city", "phoneNumber", "pinCode", "streetAddress", "additionalInfo",
              "landmark", "latitude", "longitude"});
    Json out = Json::object();
    for (const char *key : {"name", "state", "city", "phoneNumber", "pinCode", "streetAddress",
                            "additionalInfo", "landmark", "latitude", "longitude"}) {
        if (std::string(key) == "phoneNumber") {
            const auto phone = integer(address, where, key, 0, 999999999999999LL, false);
            out[key] = phone ? Json(*phone) : Json(nullptr);
        } else {
            const auto value = text(address, where, key);
            out[key] = value ? Json(*value) : Json(nullptr);
        }
    }
    return out;
}

OnlineOrderRecord readOrder(const Json &order, const UserRecord &shop, const TimeZone &zone, std::int64_t now)
{
    if (!order.is_object())
        refuse("the order", "must be a JSON object");
    onlyKeys(order, "the order", {"addresses", "_id", "items", "consumer", "createdAt", "__v"});
    OnlineOrderRecord out;
    out.id = recordId(order, "the order", "_id").value_or(newRecordId(now));
    out.consumer = text(order, "the order", "consumer");
    integer(order, "the order", "__v", 0, INT32_MAX, false); // the server keeps its own revision
    if (const auto it = order.find("addresses"); it != order.end() && !it->is_null())
        out.address = writeJson(readAddress(*it));
    out.createdAt = now;
    if (const auto created = text(order, "the order", "createdAt")) {
        const auto instant = instantOf(*created, zone);
        if (!instant)
            refuse("the order", "\"createdAt\" must be a date-time such as 2024-03-10T18:30:00");
        out.createdAt = *instant;
    }

    const auto items = order.find("items");
    if (items == order.end() || !items->is_array() || items->empty())
        refuse("the order", "\"items\" must be a list of at least one line");
    if (items->size() > kMaxLines)
        refuse("the order", "\"items\" has too many lines");
    std::set<std::string> lineIds;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Json &item = (*items)[i];
        const std::string where = "line " + std::to_string(i + 1);
        if (!item.is_object())
            refuse(where, "must be an object");
        onlyKeys(item, where,
                 {"productId", "productName", "productPrice", "productImage", "quantity", "status",
                  "sellerId", "sellerName", "_id"});
        OnlineOrderLine line;
        line.id = recordId(item, where, "_id").value_or(newRecordId(now));
        if (!lineIds.insert(line.id).second)
            refuse(where, "\"_id\" is given twice");
        line.productId = text(item, where, "productId");
        line.productName = *text(item, where, "productName", true);
        line.productPrice = *integer(item, where, "productPrice", 0, kMaxPrice, true);
        line.productImage = text(item, where, "productImage");
        line.quantity = *integer(item, where, "quantity", 1, kMaxQuantity, true);
        line.status = text(item, where, "status").value_or("pending");
        if (!kStatuses.count(line.status))
            refuse(
                where,
                "\"status\" must be one of pending, confirmed, on the way, delivered, completed, returned, "
                "rejected");
        const auto seller = text(item, where, "sellerId");
        if (seller && *seller != shop.id)
            refuse(where, "\"sellerId\" is not the shop's id");
        line.seller = shop.id;
        line.sellerName = text(item, where, "sellerName").value_or(shop.businessName);
        out.lines.push_back(std::move(line));
    }
    return out;
}

void store(Connection &db, const OnlineOrderRecord &order, std::int64_t now)
{
    if (online_order_store::exists(db, order.id))
        throw std::invalid_argument("the order: an order with the \"_id\" " + order.id
                                    + " is stored already");
    for (const auto &line : order.lines)
        if (online_order_store::lineExists(db, line.id))
            throw std::invalid_argument("the order: a line with the \"_id\" " + line.id
                                        + " is stored already");
    online_order_store::insert(db, order, now);
}

} // namespace

std::string addOnlineOrder(const std::string &database, const std::string &shopEmail,
                           const std::string &orderJson, const std::string &timeZone)
{
    if (orderJson.size() > kMaxInput)
        throw std::invalid_argument("the order is larger than 1 MiB");
    const Json parsed = Json::parse(orderJson, nullptr, false);
    if (parsed.is_discarded())
        throw std::invalid_argument("the order is not valid JSON");
    crypto::initialise();
    const auto zone = TimeZone::load(timeZone);
    Connection db(database);
    migrate(db);
    Transaction tx(db);
    const auto shop = user_store::byEmail(db, shopEmail);
    if (!shop)
        throw std::invalid_argument("no shop has the e-mail " + shopEmail);
    const auto now = nowMs();
    const auto order = readOrder(parsed, *shop, zone, now);
    store(db, order, now);
    tx.commit();
    return order.id;
}

// A few orders of the demo shop's own sample goods over the last days: two waiting, one confirmed, one delivered.
// Runs inside the transaction that creates the demo account.
void seedSampleOnlineOrders(Connection &db, const std::string &owner, const std::string &businessName,
                            std::int64_t now)
{
    struct Line {
        const char *name;
        std::int64_t price, quantity;
        const char *status;
    };
    struct Sample {
        const char *consumer;
        int daysAgo;
        std::vector<Line> lines;
    };
    const Sample samples[] = {
        {"Asha",
         3,
         {{"Tea Powder 250 g", 145, 2, "delivered"}, {"Glucose Biscuits 200 g", 30, 6, "delivered"}}},
        {"Ravi", 2, {{"Basmati Rice 1 kg", 120, 1, "confirmed"}}},
        {"Meena", 1, {{"Toor Dal 1 kg", 165, 1, "pending"}, {"Sunflower Oil 1 L", 180, 1, "pending"}}},
        {"Imran", 0, {{"Toned Milk 500 ml", 28, 4, "pending"}}},
    };
    constexpr std::int64_t day = 24 * 3600 * 1000LL;
    for (const auto &sample : samples) {
        OnlineOrderRecord order;
        const auto at = now - sample.daysAgo * day;
        order.id = newRecordId(at);
        order.consumer = sample.consumer;
        order.createdAt = at;
        for (const auto &l : sample.lines) {
            OnlineOrderLine line;
            line.id = newRecordId(at);
            line.seller = owner;
            line.sellerName = businessName;
            line.productName = l.name;
            line.productPrice = l.price;
            line.quantity = l.quantity;
            line.status = l.status;
            order.lines.push_back(std::move(line));
        }
        online_order_store::insert(db, order, now);
    }
}

} // namespace vserver
