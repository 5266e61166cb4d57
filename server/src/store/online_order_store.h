#pragma once
// Orders that consumers placed online. An order may hold lines of several shops; each shop sees and settles only
// its own lines.

#include "core/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vserver {

struct OnlineOrderLine {
    std::string id, seller;
    std::optional<std::string> productId, productImage, sellerName;
    std::string productName, status;
    std::int64_t productPrice = 0, quantity = 0;
};

struct OnlineOrderRecord {
    std::string id;
    std::optional<std::string> consumer;
    std::optional<std::string> address; // the delivery address as JSON text
    std::int64_t createdAt = 0, revision = 0;
    std::vector<OnlineOrderLine> lines;
};

namespace online_order_store {

// The orders holding lines of the seller, oldest first, each with only the seller's lines.
std::vector<OnlineOrderRecord> forSeller(Connection &db, const std::string &seller);
// How many lines of the order the seller has, and how many of them are in the given status.
struct LineCount {
    int lines = 0, inStatus = 0;
};
LineCount countLines(Connection &db, const std::string &seller, const std::string &orderId,
                     const std::string &status);
// Moves the seller's lines of the order from one status to another; returns how many moved.
int moveLines(Connection &db, const std::string &seller, const std::string &orderId, const std::string &from,
              const std::string &to, std::int64_t now);
bool exists(Connection &db, const std::string &orderId);
bool lineExists(Connection &db, const std::string &lineId);
// Stores the order with its lines; the ids are the caller's.
void insert(Connection &db, const OnlineOrderRecord &order, std::int64_t now);

} // namespace online_order_store
} // namespace vserver
