#include "blocs/Kot/kot_print.h"

#include "services/billing_service.h"
#include "services/service_util.h"
#include "services/user.h"

#include <QDebug>

namespace kot {

QCoro::Task<User> signedInUser()
{
    Outcome<User> user = co_await UserService::shared().me();
    if (user)
        co_return std::move(*user);
    // The ticket then prints without the shop's name.
    qWarning().noquote() << "KOT: the signed-in shop could not be read:" << user.failure().what;
    co_return User{};
}

QCoro::Task<Outcome<QList<Json>>> getKotData(QString kotId)
{
    co_return co_await KOTService::shared().getKotLines(std::move(kotId));
}

QCoro::Task<Done> recordPrint(QString kotId)
{
    Item marker;
    marker.name = printedMarker;
    marker.quantity = 0;
    marker.createdAt = DateTime::now();
    Kot printed;
    printed.kotId = std::move(kotId);
    printed.item = {marker};
    co_return co_await KOTService::shared().updateKot(std::move(printed));
}

QCoro::Task<Outcome<Kot>> kotHistory(QString kotId)
{
    co_return co_await KOTService::shared().getKot(std::move(kotId));
}

QCoro::Task<Done> saveBill(Order bill)
{
    co_return co_await BillingService::shared().updateBillingOrder(std::move(bill));
}

} // namespace kot
