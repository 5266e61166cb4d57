// The application version the server announces to clients at start-up.

#include "handlers/handlers.h"

#include "server.h"

namespace vserver {

void registerVersionRoutes(Router &router)
{
    router.get(
        "/version/latest/vantrel",
        [](Context &ctx) {
            return ok(Json{{"success", true}, {"data", Json{{"version", ctx.env.config.announcedVersion}}}});
        },
        Access::Public);
}

} // namespace vserver
