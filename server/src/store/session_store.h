#pragma once
// Sign-in sessions: only the digest of each token is kept.

#include "core/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vserver::session_store {

void create(Connection &db, const std::string &digest, const std::string &owner, std::int64_t now,
            std::int64_t expiresAt);
// The owner of a session that has not expired.
std::optional<std::string> owner(Connection &db, const std::string &digest, std::int64_t now);
void purgeExpired(Connection &db, std::int64_t now);
// Ends every session of the owner but the one with the given digest.
void endOthers(Connection &db, const std::string &owner, const std::string &keptDigest);

} // namespace vserver::session_store
