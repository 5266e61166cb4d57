// Shop accounts made outside any request: the command line and the demo shop.

#include "server.h"

#include "core/crypto.h"
#include "core/database.h"
#include "store/user_store.h"

#include <chrono>
#include <stdexcept>

namespace vserver {

void seedSampleCatalogue(Connection &db, const std::string &owner, std::int64_t now); // demo_catalogue.cpp
void seedSampleOnlineOrders(Connection &db, const std::string &owner, const std::string &businessName,
                            std::int64_t now); // online_order_intake.cpp

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::size_t characters(const std::string &text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::optional<std::string> optional(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    return text;
}

NewUser prepare(const AccountDetails &details)
{
    const auto &email = details.email;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size()
        || email.find_first_of(" \t\r\n") != std::string::npos)
        throw std::invalid_argument("the e-mail address is not valid");
    if (details.businessName.empty())
        throw std::invalid_argument("the business name must not be empty");
    if (characters(details.password) < 8)
        throw std::invalid_argument("the password must have at least 8 characters");
    if (details.phone && *details.phone < 0)
        throw std::invalid_argument("the phone number must be a whole number");
    NewUser user;
    user.email = email;
    user.passwordHash = crypto::hashSecret(details.password);
    user.businessName = details.businessName;
    user.address = details.address;
    if (details.phone)
        user.phone = *details.phone;
    user.gstin = optional(details.gstin);
    user.dlNumber = optional(details.dlNumber);
    user.taxFile = optional(details.taxFile);
    return user;
}

} // namespace

void useLightHashingForTests() { crypto::useMinimumCost(); }

std::string createAccount(const std::string &database, const AccountDetails &details)
{
    crypto::initialise();
    const auto user = prepare(details);
    Connection db(database);
    migrate(db);
    Transaction tx(db);
    const auto id = user_store::insert(db, user, nowMs());
    tx.commit();
    return id;
}

std::optional<DemoAccount> seedDemoShop(const std::string &database)
{
    crypto::initialise();
    Connection db(database);
    migrate(db);
    {
        Transaction probe(db);
        if (!user_store::empty(db))
            return std::nullopt;
    }
    AccountDetails details;
    details.email = "demo@vantrel.example";
    details.password = crypto::randomPassword(16);
    details.businessName = "Demo Shop";
    details.address = "12 Market Road, Shivaji Nagar, Pune, Maharashtra 411005";
    details.phone = 9876543210LL;
    details.gstin = "27ABCDE1234F1Z5";
    details.dlNumber = "MH-PUN-123456";
    details.taxFile = "monthly";
    const auto user = prepare(details); // hashing happens outside the write lock

    Transaction tx(db);
    if (!user_store::empty(db))
        return std::nullopt; // another process was quicker
    const auto now = nowMs();
    const auto id = user_store::insert(db, user, now);
    seedSampleCatalogue(db, id, now);
    seedSampleOnlineOrders(db, id, details.businessName, now);
    tx.commit();
    return DemoAccount{details.email, details.password};
}

} // namespace vserver
