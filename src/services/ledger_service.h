#pragma once
// A party's credit ledger on the backend, customer side (sales) and supplier side (purchases): the entries,
// the party with the side's balance, and the manual entries added, changed and deleted. Every failure of a
// request passes out of these calls.
#include "models/order.h"
#include "models/party.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class SpecificPartyService {
public:
    // GET "/sales/credit-history/<party>"; the entries under "data", each read as a customer ledger entry.
    [[nodiscard]] QCoro::Task<QList<Order>> getSalesCreditHistory(QString partyId) const;
    // GET "/purchase/credit-history/<party>"; the entries under "data", each read as an order.
    [[nodiscard]] QCoro::Task<QList<Order>> getpurchaseCreditHistory(QString partyId) const;
    // GET "/party/sale/credit/<party>"; the party under "data" with its customer balance.
    [[nodiscard]] QCoro::Task<Party> getCreditSaleParty(QString partyId) const;
    // GET "/party/purchase/credit/<party>"; the party under "data" with its supplier balance.
    [[nodiscard]] QCoro::Task<Party> getCreditPurchaseParty(QString partyId) const;
    // POST "/sales/credit-history/<entry.id>" (the party's id) with the entry's body.
    [[nodiscard]] QCoro::Task<ApiReply> updateSalesCredit(Party entry) const;
    // POST "/purchase/credit-history/<entry.id>" with the entry's body.
    [[nodiscard]] QCoro::Task<ApiReply> updatepurchasedCredit(Party entry) const;
    // PUT "/upd/salesOrder/<entry>" with {"total": total}, the total as a number.
    [[nodiscard]] QCoro::Task<ApiReply> updateSaleAmount(QString entryId, double total) const;
    // PUT "/upd/purchaseOrder/<entry>" with {"total": total}.
    [[nodiscard]] QCoro::Task<ApiReply> updatepurchasedAmount(QString entryId, double total) const;
    // DELETE "/salesOrder/<entry>".
    [[nodiscard]] QCoro::Task<ApiReply> deletesaleAmount(QString entryId) const;
    // DELETE "/purchaseOrder/<entry>".
    [[nodiscard]] QCoro::Task<ApiReply> deletepurchaseAmount(QString entryId) const;
};
