#pragma once
// Shop accounts.

#include "core/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vserver {

struct UserRecord {
    std::string id, email, businessName, address;
    std::optional<std::int64_t> phone;
    std::optional<std::string> gstin, dlNumber, taxFile;
    std::int64_t createdAt = 0, updatedAt = 0, revision = 0;
};

struct NewUser {
    std::string email, passwordHash, businessName, address;
    std::optional<std::int64_t> phone;
    std::optional<std::string> gstin, dlNumber, taxFile;
};

namespace user_store {

std::string emailKey(const std::string &email); // the e-mail as compared: ASCII letters lower-cased

std::optional<UserRecord> byId(Connection &db, const std::string &id);
std::optional<UserRecord> byEmail(Connection &db, const std::string &email);
std::string passwordHash(Connection &db, const std::string &id);
void setPasswordHash(Connection &db, const std::string &id, const std::string &hash, std::int64_t now);
bool empty(Connection &db);
// Returns the new id; throws std::runtime_error when the e-mail is taken.
std::string insert(Connection &db, const NewUser &user, std::int64_t now);

} // namespace user_store
} // namespace vserver
