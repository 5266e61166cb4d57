#include "blocs/party/party_cubit.h"

#include "services/detach.h"
#include "services/outcome.h"
#include "services/service_util.h"

#include <QPointer>

#include <optional>

PartyCubit::PartyCubit(QObject *parent) : PartyCubit(PartyService::shared(), parent) {}

PartyCubit::PartyCubit(const PartyService &service, QObject *parent)
    : Cubit<PartyState>(PartyInitial{}, parent), m_service(service)
{
}

QCoro::Task<> PartyCubit::getInitialCreditParties()
{
    QPointer<PartyCubit> self(this);
    const quint64 serial = ++m_fetchSerial;
    emitState(PartyLoading{});
    Outcome<QList<Party>> customers = co_await attempt(m_service.getCreditSaleParties(),
                                                       "Fetching the credit parties");
    if (!self)
        co_return;
    std::optional<Outcome<QList<Party>>> suppliers;
    if (customers)
        suppliers = co_await attempt(m_service.getCreditPurchaseParties(), "Fetching the credit parties");
    if (!self || serial != m_fetchSerial)
        co_return;
    if (!customers || !*suppliers) {
        emitState(
            PartyError{fetchFailed, shownMessage(customers ? (*suppliers).failure() : customers.failure())});
        co_return;
    }
    m_customers = std::move(*customers);
    m_suppliers = std::move(**suppliers);
    emitState(CreditPartiesListRender{m_customers, m_suppliers});
}

QCoro::Task<> PartyCubit::createParty(PartyInput party)
{
    QPointer<PartyCubit> self(this);
    emitState(PartyLoading{});
    const Outcome<ApiReply> reply = co_await attempt(m_service.createParty(std::move(party)),
                                                     "Creating a party");
    if (!self)
        co_return;
    if (reply && svc::accepted(*reply))
        emitState(PartySuccess{});
    else
        emitState(PartyError{createFailed});
}

QCoro::Task<> PartyCubit::updateParty(PartyInput party)
{
    QPointer<PartyCubit> self(this);
    const ApiReply reply = co_await m_service.updateParty(std::move(party));
    if (!self)
        co_return;
    if (svc::accepted(reply))
        emitState(PartySuccess{});
    else
        emitState(PartyError{updateFailed});
}

QCoro::Task<> PartyCubit::deleteParty(Party party)
{
    QPointer<PartyCubit> self(this);
    const ApiReply reply = co_await m_service.deleteParty(std::move(party));
    if (!self)
        co_return;
    if (svc::accepted(reply))
        detach(getInitialCreditParties(), "reloading the credit parties");
    else
        emitState(PartyError{deleteFailed});
}
