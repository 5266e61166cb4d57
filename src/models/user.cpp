#include "models/user.h"

User User::fromMap(const Json &map)
{
    wire::requireObject(map, "user");
    User u;
    u.email = wire::readText(map, "email");
    if (const Json *address = wire::field(map, "address"))
        u.address = *address;
    u.businessName = wire::readText(map, "businessName");
    u.phoneNumber = wire::readInteger(map, "phoneNumber");
    u.id = wire::readText(map, "_id");
    u.taxFile = wire::readText(map, "taxFile");
    u.GstIN = wire::readAsText(map, "GstIN");
    u.dlNum = wire::readAsText(map, "dlNum");
    return u;
}

User User::fromMMap(const Json &map)
{
    wire::requireObject(map, "user");
    User u;
    u.id = wire::readText(map, "_id");
    u.taxFile = wire::readText(map, "taxFile");
    return u;
}
