#pragma once
// The backend work of the KOT dialogs: the shop for the ticket's head, the lines since the last print, the
// print recorded in the ticket, the ticket's history, and the table number saved with its bill. Each goes
// through the shared service unless a test gives its own.
#include "models/kot.h"
#include "models/order.h"
#include "models/user.h"
#include "services/billing_service.h"
#include "services/kot_service.h"
#include "services/outcome.h"
#include "services/user.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

namespace kot {

inline const QString &printedMarker = KOTService::printedMarker;

inline QList<Json> linesSincePrint(const Json &items) { return KOTService::linesSincePrint(items); }

// The signed-in shop; an empty one when it cannot be read (the ticket then prints without its name).
[[nodiscard]] QCoro::Task<User> signedInUser(const UserService &users = UserService::shared());
// The lines to print for a KOT id, from the backend.
[[nodiscard]] QCoro::Task<Outcome<QList<Json>>> getKotData(QString kotId,
                                                           const KOTService &kots = KOTService::shared());
// Appends the print marker to the ticket, so the next print starts after it.
[[nodiscard]] QCoro::Task<Done> recordPrint(QString kotId, const KOTService &kots = KOTService::shared());
// The whole ticket, markers included.
[[nodiscard]] QCoro::Task<Outcome<Kot>> kotHistory(QString kotId,
                                                   const KOTService &kots = KOTService::shared());
// Stores the bill as it stands (its table number with it).
[[nodiscard]] QCoro::Task<Done> saveBill(Order bill, const BillingService &bills = BillingService::shared());

} // namespace kot
