#pragma once
// The pending bills of the backend, for the bills list, checkout and the sale screen.
//
// A failed write ends in BillingError with the failure's message as the list shows it, and its outcome goes back
// to the caller; a failed search leaves the list as it was.
#include "blocs/billing/billing_state.h"
#include "blocs/cubit.h"
#include "services/billing_service.h"
#include "services/kot_service.h"

#include <qcoro/qcorotask.h>

#include <QString>

class BillingCubit : public Cubit<BillingState> {
    Q_OBJECT
public:
    explicit BillingCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    explicit BillingCubit(const BillingService &service, const KOTService &kots = KOTService::shared(),
                          QObject *parent = nullptr);

    // BillingLoading, then BillingListRender with every pending bill, or BillingError with the failure's
    // message, so the list can offer to load again.
    [[nodiscard]] QCoro::Task<> getBillingOrders();
    // BillingListRender with the bills whose table number, trimmed, equals the trimmed text.
    // Of overlapping list reads and searches only the latest asked is shown: replies can arrive out of order.
    // A failed search changes nothing, unless it overtook a list read still loading: then BillingError.
    [[nodiscard]] QCoro::Task<> searchByTableNo(QString tableNo);
    // BillingLoading, then BillingSuccess or BillingError.
    [[nodiscard]] QCoro::Task<> deleteBillingOrder(QString kotId);
    [[nodiscard]] QCoro::Task<Done> updateBillingOrder(Order order);
    [[nodiscard]] QCoro::Task<Done> createBillingOrder(Order order);
    // The bill's KOT: a new ticket, or the lines added to the stored one. No state is emitted.
    [[nodiscard]] QCoro::Task<Done> sendKot(Kot kot, bool update) const;

private:
    void emitVerdict(const Done &written);
    const BillingService &m_service;
    const KOTService &m_kots;
    quint64 m_listTicket = 0;
};
