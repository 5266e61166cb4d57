#include "store/session_store.h"

namespace vserver::session_store {

void create(Connection &db, const std::string &digest, const std::string &owner, std::int64_t now,
            std::int64_t expiresAt)
{
    db.run("INSERT INTO sessions (token_digest, owner, created_at, expires_at) VALUES (?, ?, ?, ?)", digest,
           owner, now, expiresAt);
}

std::optional<std::string> owner(Connection &db, const std::string &digest, std::int64_t now)
{
    auto s = db.query("SELECT owner FROM sessions WHERE token_digest = ? AND expires_at > ?", digest, now);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

void purgeExpired(Connection &db, std::int64_t now)
{
    db.run("DELETE FROM sessions WHERE expires_at <= ?", now);
}

void endOthers(Connection &db, const std::string &owner, const std::string &keptDigest)
{
    db.run("DELETE FROM sessions WHERE owner = ? AND token_digest <> ?", owner, keptDigest);
}

} // namespace vserver::session_store
