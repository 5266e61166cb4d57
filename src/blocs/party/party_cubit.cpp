#include "blocs/party/party_cubit.h"

#include "services/detach.h"
#include "services/service_util.h"

#include <QDebug>
#include <QPointer>

#include <exception>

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
    QList<Party> customers;
    QList<Party> suppliers;
    try {
        customers = co_await m_service.getCreditSaleParties();
        if (!self)
            co_return;
        suppliers = co_await m_service.getCreditPurchaseParties();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Fetching the credit parties failed:" << e.what();
        if (self && serial == self->m_fetchSerial)
            self->emitState(PartyError{fetchFailed});
        co_return;
    }
    if (!self || serial != m_fetchSerial)
        co_return;
    m_customers = std::move(customers);
    m_suppliers = std::move(suppliers);
    emitState(CreditPartiesListRender{m_customers, m_suppliers});
}

QCoro::Task<> PartyCubit::createParty(PartyInput party)
{
    QPointer<PartyCubit> self(this);
    emitState(PartyLoading{});
    bool accepted = false;
    try {
        const ApiReply reply = co_await m_service.createParty(std::move(party));
        accepted = svc::accepted(reply);
    } catch (const RequestError &) {
        accepted = false;
    }
    if (!self)
        co_return;
    if (accepted)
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
