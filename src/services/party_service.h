#pragma once
// Customers and suppliers on the backend: the two credit lists, the type-ahead search, and writes.
#include "models/input/party_input.h"
#include "models/party.h"
#include "services/api_v1.h"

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
    [[nodiscard]] virtual QCoro::Task<QList<Party>> getCreditSaleParties() const;
    // GET "/party/purchase/credit"; the suppliers under "data", in the reply's order.
    [[nodiscard]] virtual QCoro::Task<QList<Party>> getCreditPurchaseParties() const;
    // GET "/party/search?searchQuery=<text>&limit=10&type=<type>"; the matches are under "allParty".
    [[nodiscard]] virtual QCoro::Task<ApiReply> getSearch(QString searchQuery, QString type) const;
    // POST "/party/new".
    [[nodiscard]] virtual QCoro::Task<ApiReply> createParty(PartyInput party) const;
    // PUT "/update/party/<id>".
    [[nodiscard]] virtual QCoro::Task<ApiReply> updateParty(PartyInput party) const;
    // DELETE "/del/party/<id>".
    [[nodiscard]] virtual QCoro::Task<ApiReply> deleteParty(Party party) const;
};
