#pragma once
// The backend work of the KOT dialogs: the shop for the ticket's head, the lines since the last print, the
// print recorded in the ticket, the ticket's history, and the table number saved with its bill.
#include "models/kot.h"
#include "models/order.h"
#include "models/user.h"
#include "services/kot_service.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

namespace kot {

inline const QString &printedMarker = KOTService::printedMarker;

inline QList<Json> linesSincePrint(const Json &items) { return KOTService::linesSincePrint(items); }

// The signed-in shop; an empty one when it cannot be read (the ticket then prints without its name).
[[nodiscard]] QCoro::Task<User> signedInUser();
// The lines to print for a KOT id, from the backend.
[[nodiscard]] QCoro::Task<Outcome<QList<Json>>> getKotData(QString kotId);
// Appends the print marker to the ticket, so the next print starts after it.
[[nodiscard]] QCoro::Task<Done> recordPrint(QString kotId);
// The whole ticket, markers included.
[[nodiscard]] QCoro::Task<Outcome<Kot>> kotHistory(QString kotId);
// Stores the bill as it stands (its table number with it).
[[nodiscard]] QCoro::Task<Done> saveBill(Order bill);

} // namespace kot
