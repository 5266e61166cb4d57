// Every resource of the server; add a line for each new one (see core/router.h).

#include "handlers/handlers.h"

namespace vserver {

void registerRoutes(Router &router)
{
    registerVersionRoutes(router);
    registerAuthRoutes(router);
    registerUserRoutes(router);
    registerPinRoutes(router);
    registerProductRoutes(router);
    registerOrderRoutes(router);
    registerBillingRoutes(router);
    registerKotRoutes(router);
    registerPartyRoutes(router);
    registerLedgerRoutes(router);
    registerPasswordRoutes(router);
    registerOnlineOrderRoutes(router);
    registerExpenseRoutes(router);
    registerReportRoutes(router);
}

} // namespace vserver
