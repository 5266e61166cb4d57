#include "blocs/party_ledger/ledger_cubit.h"

#include "services/outcome.h"
#include "services/service_util.h"

#include <QPointer>

SpecificPartyCubit::SpecificPartyCubit(QObject *parent)
    : Cubit<SpecificPartyState>(SpecificPartyInitial{}, parent)
{
}

QCoro::Task<> SpecificPartyCubit::getInitialCreditHistory(QString partyId)
{
    co_await fetch(Side::customer, std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::getInitialpurchasedHistory(QString partyId)
{
    co_await fetch(Side::supplier, std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::updateCreditHistory(Party entry)
{
    co_await add(Side::customer, std::move(entry));
}

QCoro::Task<> SpecificPartyCubit::updatepurchaseHistory(Party entry)
{
    co_await add(Side::supplier, std::move(entry));
}

QCoro::Task<> SpecificPartyCubit::updateAmountCustomer(QString entryId, double total, QString partyId)
{
    co_await changeAmount(Side::customer, std::move(entryId), total, std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::updateAmountSupplier(QString entryId, double total, QString partyId)
{
    co_await changeAmount(Side::supplier, std::move(entryId), total, std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::deleteCustomerExpense(QString entryId, QString partyId)
{
    co_await remove(Side::customer, std::move(entryId), std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::deleteSupplierExpense(QString entryId, QString partyId)
{
    co_await remove(Side::supplier, std::move(entryId), std::move(partyId));
}

QCoro::Task<SpecificPartyListRender> SpecificPartyCubit::read(SpecificPartyService service, Side side,
                                                              QString partyId)
{
    SpecificPartyListRender ledger;
    if (side == Side::customer) {
        ledger.entries = co_await service.getSalesCreditHistory(partyId);
        ledger.party = co_await service.getCreditSaleParty(partyId);
    } else {
        ledger.entries = co_await service.getpurchaseCreditHistory(partyId);
        ledger.party = co_await service.getCreditPurchaseParty(partyId);
    }
    co_return ledger;
}

void SpecificPartyCubit::show(quint64 read, SpecificPartyListRender ledger)
{
    // A read that started before the one shown last may predate a change.
    if (read < m_readShown)
        return;
    m_readShown = read;
    emitState(std::move(ledger));
}

QCoro::Task<> SpecificPartyCubit::fetch(Side side, QString partyId)
{
    QPointer<SpecificPartyCubit> self(this);
    emitState(SpecificPartyLoading{});
    const quint64 started = ++m_readsStarted;
    Outcome<SpecificPartyListRender> ledger = co_await attempt(read(service, side, partyId),
                                                               "Fetching the party ledger");
    if (!ledger) {
        if (self)
            self->emitState(SpecificPartyError{fetchFailed, shownMessage(ledger.failure())});
        co_return;
    }
    if (!self)
        co_return;
    if (!_partyDetails)
        _partyDetails = ledger->party;
    show(started, std::move(*ledger));
}

QCoro::Task<> SpecificPartyCubit::add(Side side, Party entry)
{
    QPointer<SpecificPartyCubit> self(this);
    const QString partyId = entry.id.value_or(QString());
    ApiReply reply;
    if (side == Side::customer)
        reply = co_await service.updateSalesCredit(std::move(entry));
    else
        reply = co_await service.updatepurchasedCredit(std::move(entry));
    if (!self)
        co_return;
    if (!svc::accepted(reply)) {
        emitState(SpecificPartyError{updateFailed});
        co_return;
    }
    co_await showLedger(side, partyId);
}

QCoro::Task<> SpecificPartyCubit::changeAmount(Side side, QString entryId, double total, QString partyId)
{
    QPointer<SpecificPartyCubit> self(this);
    ApiReply reply;
    if (side == Side::customer)
        reply = co_await service.updateSaleAmount(entryId, total);
    else
        reply = co_await service.updatepurchasedAmount(entryId, total);
    if (!self)
        co_return;
    if (!svc::accepted(reply)) {
        emitState(SpecificPartyError{updateFailed});
        co_return;
    }
    co_await showLedger(side, std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::remove(Side side, QString entryId, QString partyId)
{
    QPointer<SpecificPartyCubit> self(this);
    // No co_await inside ?:, so only the chosen request is made.
    QCoro::Task<ApiReply> deletion = side == Side::customer ? service.deletesaleAmount(entryId)
                                                            : service.deletepurchaseAmount(entryId);
    const Outcome<ApiReply> reply = co_await attempt(std::move(deletion), "Deleting a ledger entry");
    if (!self)
        co_return;
    if (!reply) {
        // The backend's message when it sent one; the list is read again all the same.
        emitState(SpecificPartyError{reply.failure().description()});
    } else if (!svc::accepted(*reply)) {
        const QString refused =
            replyMessage(reply->body).value_or(QStringLiteral("The entry could not be deleted"));
        emitState(SpecificPartyError{refused});
        co_return;
    }
    co_await showLedger(side, std::move(partyId));
}

QCoro::Task<> SpecificPartyCubit::showLedger(Side side, QString partyId)
{
    QPointer<SpecificPartyCubit> self(this);
    const quint64 started = ++m_readsStarted;
    SpecificPartyListRender ledger = co_await read(service, side, std::move(partyId));
    if (self)
        show(started, std::move(ledger));
}
