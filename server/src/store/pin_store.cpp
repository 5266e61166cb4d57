#include "store/pin_store.h"

namespace vserver::pin_store {

std::optional<std::string> hash(Connection &db, const std::string &owner)
{
    auto s = db.query("SELECT pin_hash FROM pins WHERE owner = ?", owner);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

void set(Connection &db, const std::string &owner, const std::string &hash, std::int64_t now)
{
    db.run("INSERT INTO pins (owner, pin_hash, created_at, updated_at) VALUES (?, ?, ?, ?) "
           "ON CONFLICT(owner) DO UPDATE SET pin_hash = excluded.pin_hash, updated_at = excluded.updated_at",
           owner, hash, now, now);
}

void remove(Connection &db, const std::string &owner) { db.run("DELETE FROM pins WHERE owner = ?", owner); }

} // namespace vserver::pin_store
