#include "store/online_order_store.h"

#include <map>

namespace vserver::online_order_store {

std::vector<OnlineOrderRecord> forSeller(Connection &db, const std::string &seller)
{
    std::vector<OnlineOrderRecord> orders;
    std::map<std::string, std::size_t> position;
    auto s = db.query(R"sql(
SELECT o.id, o.consumer, o.address, o.created_at, o.revision,
       l.id, l.product_id, l.product_name, l.product_price, l.product_image, l.quantity, l.status, l.seller_name
FROM online_orders o JOIN online_order_lines l ON l.order_id = o.id
WHERE l.seller = ?
ORDER BY o.created_at, o.seq, l.seq)sql",
                      seller);
    while (s.step()) {
        const auto id = s.text(0);
        auto found = position.find(id);
        if (found == position.end()) {
            OnlineOrderRecord order;
            order.id = id;
            order.consumer = s.optionalText(1);
            order.address = s.optionalText(2);
            order.createdAt = s.integer(3);
            order.revision = s.integer(4);
            found = position.emplace(id, orders.size()).first;
            orders.push_back(std::move(order));
        }
        OnlineOrderLine line;
        line.id = s.text(5);
        line.seller = seller;
        line.productId = s.optionalText(6);
        line.productName = s.text(7);
        line.productPrice = s.integer(8);
        line.productImage = s.optionalText(9);
        line.quantity = s.integer(10);
        line.status = s.text(11);
        line.sellerName = s.optionalText(12);
        orders[found->second].lines.push_back(std::move(line));
    }
    return orders;
}

LineCount countLines(Connection &db, const std::string &seller, const std::string &orderId,
                     const std::string &status)
{
    auto s = db.query("SELECT COUNT(*), COALESCE(SUM(status = ?), 0) FROM online_order_lines WHERE seller = "
                      "? AND order_id = ?",
                      status, seller, orderId);
    s.step();
    return LineCount{static_cast<int>(s.integer(0)), static_cast<int>(s.integer(1))};
}

int moveLines(Connection &db, const std::string &seller, const std::string &orderId, const std::string &from,
              const std::string &to, std::int64_t now)
{
    db.run("UPDATE online_order_lines SET status = ? WHERE seller = ? AND order_id = ? AND status = ?", to,
           seller, orderId, from);
    const int moved = db.changes();
    if (moved > 0)
        db.run("UPDATE online_orders SET updated_at = ?, revision = revision + 1 WHERE id = ?", now, orderId);
    return moved;
}

bool exists(Connection &db, const std::string &orderId)
{
    return db.query("SELECT 1 FROM online_orders WHERE id = ?", orderId).step();
}

bool lineExists(Connection &db, const std::string &lineId)
{
    return db.query("SELECT 1 FROM online_order_lines WHERE id = ?", lineId).step();
}

void insert(Connection &db, const OnlineOrderRecord &order, std::int64_t now)
{
    db.run("INSERT INTO online_orders (id, consumer, address, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
           order.id, order.consumer, order.address, order.createdAt, now);
    for (const auto &line : order.lines)
        db.run(R"sql(
INSERT INTO online_order_lines (id, order_id, seller, product_id, product_name, product_price, product_image, quantity,
                                status, seller_name)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql",
               line.id, order.id, line.seller, line.productId, line.productName, line.productPrice,
               line.productImage, line.quantity, line.status, line.sellerName);
}

} // namespace vserver::online_order_store
