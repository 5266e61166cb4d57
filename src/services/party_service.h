#pragma once
// Customers and suppliers on the backend: the two credit lists, the type-ahead search, and writes. Every call
// completes with its record or the Failure, logged once here.
#include "models/input/party_input.h"
#include "models/party.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class PartyService {
public:
    virtual ~PartyService() = default;

    // The one instance every caller shares.
    static const PartyService &shared();

    static constexpr int searchLimit = 10;

    // GET "/party/sale/credit"; the customers under "data", in the reply's order.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Party>>> getCreditSaleParties() const;
    // GET "/party/purchase/credit"; the suppliers under "data", in the reply's order.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Party>>> getCreditPurchaseParties() const;
    // GET "/party/search?searchQuery=<text>&limit=10&type=<type>"; the matches under "allParty", in the
    // reply's order.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Party>>> getSearch(QString searchQuery,
                                                                       QString type) const;
    // POST "/party/new".
    [[nodiscard]] virtual QCoro::Task<Done> createParty(PartyInput party) const;
    // PUT "/update/party/<id>".
    [[nodiscard]] virtual QCoro::Task<Done> updateParty(PartyInput party) const;
    // DELETE "/del/party/<id>".
    [[nodiscard]] virtual QCoro::Task<Done> deleteParty(Party party) const;
};
