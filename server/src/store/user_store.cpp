#include "store/user_store.h"

#include "core/ids.h"

#include <stdexcept>

namespace vserver::user_store {

namespace {

constexpr const char *kColumns =
    "id, email, business_name, address, phone, gstin, dl_number, tax_file, created_at, updated_at, revision";

UserRecord read(const Statement &s)
{
    UserRecord u;
    u.id = s.text(0);
    u.email = s.text(1);
    u.businessName = s.text(2);
    u.address = s.text(3);
    u.phone = s.optionalInteger(4);
    u.gstin = s.optionalText(5);
    u.dlNumber = s.optionalText(6);
    u.taxFile = s.optionalText(7);
    u.createdAt = s.integer(8);
    u.updatedAt = s.integer(9);
    u.revision = s.integer(10);
    return u;
}

} // namespace

std::string emailKey(const std::string &email)
{
    std::string key = email;
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::optional<UserRecord> byId(Connection &db, const std::string &id)
{
    auto s = db.query(std::string("SELECT ") + kColumns + " FROM users WHERE id = ?", id);
    if (!s.step())
        return std::nullopt;
    return read(s);
}

std::optional<UserRecord> byEmail(Connection &db, const std::string &email)
{
    auto s = db.query(std::string("SELECT ") + kColumns + " FROM users WHERE email_key = ?", emailKey(email));
    if (!s.step())
        return std::nullopt;
    return read(s);
}

std::string passwordHash(Connection &db, const std::string &id)
{
    auto s = db.query("SELECT password_hash FROM users WHERE id = ?", id);
    return s.step() ? s.text(0) : std::string();
}

void setPasswordHash(Connection &db, const std::string &id, const std::string &hash, std::int64_t now)
{
    db.run("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", hash, now, id);
}

bool empty(Connection &db) { return !db.query("SELECT 1 FROM users LIMIT 1").step(); }

std::string insert(Connection &db, const NewUser &u, std::int64_t now)
{
    if (db.query("SELECT 1 FROM users WHERE email_key = ?", emailKey(u.email)).step())
        throw std::runtime_error("an account with the e-mail " + u.email + " already exists");
    const auto id = newRecordId(now);
    db.run("INSERT INTO users (id, email, email_key, password_hash, business_name, address, phone, gstin, "
           "dl_number, "
           "tax_file, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           id, u.email, emailKey(u.email), u.passwordHash, u.businessName, u.address, u.phone, u.gstin,
           u.dlNumber, u.taxFile, now, now);
    return id;
}

} // namespace vserver::user_store
