#pragma once
// Kitchen order tickets, keyed by the KOT id of their pending bill.
#include "models/kot.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class KOTService {
public:
    virtual ~KOTService() = default;

    // The one instance every caller shares.
    static const KOTService &shared();

    // POST "/kot/new" with the KOT id and every line.
    [[nodiscard]] virtual QCoro::Task<Done> createKot(Kot kot) const;
    // PUT "/kot/<kot id>" with the lines to add to the stored ticket.
    [[nodiscard]] virtual QCoro::Task<Done> updateKot(Kot kot) const;
    // GET "/kot/<kot id>"; the ticket under "kot".
    [[nodiscard]] virtual QCoro::Task<Outcome<Kot>> getKot(QString kotId) const;
    // GET "/kot/<kot id>"; the ticket's lines since its last print, as linesSincePrint gives them.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Json>>> getKotLines(QString kotId) const;

    static Json lines(const Kot &kot);

    // The name of the line that marks a print in the ticket (quantity 0).
    static inline const QString printedMarker = QStringLiteral("Printed");
    // The changes since the last marker, summed by name ({"name", "qty"}), quantities as the backend sent
    // them; names that sum to 0 or less are left out. A name stands where its latest change is met walking
    // back from the newest line. Throws ReadError on a line without a numeric quantity.
    static QList<Json> linesSincePrint(const Json &items);
};
