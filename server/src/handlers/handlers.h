#pragma once
// Each resource registers its endpoints here (see core/router.h for the pattern).

#include "core/router.h"
#include "store/user_store.h"

namespace vserver {

void registerAuthRoutes(Router &router);
void registerUserRoutes(Router &router);
void registerVersionRoutes(Router &router);
void registerPinRoutes(Router &router);
void registerProductRoutes(Router &router);
void registerOrderRoutes(Router &router);
void registerBillingRoutes(Router &router);
void registerKotRoutes(Router &router);
void registerPartyRoutes(Router &router);
void registerLedgerRoutes(Router &router);
void registerPasswordRoutes(Router &router);
void registerOnlineOrderRoutes(Router &router);
void registerExpenseRoutes(Router &router);
void registerReportRoutes(Router &router);

// Sets the signed-in shop from the "token" cookie; 401 without a valid session.
void authenticate(Context &ctx);

// The user object of the sign-in and "/me" replies.
Json userJson(const UserRecord &user, const Context &ctx);

} // namespace vserver
