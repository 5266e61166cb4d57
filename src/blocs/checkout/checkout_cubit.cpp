#include "blocs/checkout/checkout_cubit.h"

#include "blocs/checkout/checkout_form.h"
#include "blocs/checkout/checkout_totals.h"
#include "blocs/checkout/document_counts.h"

#include <QPointer>

#include <utility>

namespace {

CheckoutState initialState(CheckoutPageArgs args)
{
    CheckoutState s;
    s.orderType = args.orderType;
    s.order = std::move(args.order);
    s.viewOnly = args.isEditable == false;
    const Order &o = s.order;
    if (o.reciverName && !o.reciverName->isEmpty()) {
        s.billTo = true;
        s.billToTexts[CheckoutState::receiverName] = *o.reciverName;
        s.billToTexts[CheckoutState::businessName] = o.businessName.value_or(QString());
        s.billToTexts[CheckoutState::businessAddress] = o.businessAddress.value_or(QString());
        s.billToTexts[CheckoutState::gstin] = o.gst.value_or(QString());
    }
    if (s.viewOnly)
        checkout::resplitForViewing(s.order);
    return s;
}

} // namespace

CheckoutCubit::CheckoutCubit(QObject *parent) : Cubit<CheckoutState>(CheckoutState{}, parent) {}

CheckoutCubit::CheckoutCubit(CheckoutPageArgs args, QObject *parent)
    : Cubit<CheckoutState>(initialState(std::move(args)), parent)
{
}

template <class Change> void CheckoutCubit::update(Change change)
{
    CheckoutState next = state();
    change(next);
    if (!(next == state()))
        emitState(std::move(next));
}

void CheckoutCubit::setStatus(CheckoutStatus status)
{
    update([&](CheckoutState &s) { s.status = std::move(status); });
}

void CheckoutCubit::chooseMode(int row, const QString &mode)
{
    update([&](CheckoutState &s) {
        if (row < 0 || row >= s.rows.size())
            return;
        s.rows[row].mode = mode;
        s.isCredit = s.modes().contains(QStringLiteral("Credit"));
    });
}

void CheckoutCubit::setAmount(int row, const QString &text)
{
    update([&](CheckoutState &s) {
        if (row >= 0 && row < s.rows.size())
            s.rows[row].amount = text;
    });
}

void CheckoutCubit::addRow()
{
    update([](CheckoutState &s) {
        if (s.rows.size() < CheckoutState::maxPaymentRows)
            s.rows.append(PaymentRow{});
    });
}

void CheckoutCubit::removeRow(int row)
{
    update([&](CheckoutState &s) {
        if (s.rows.size() <= 1 || row < 0 || row >= s.rows.size())
            return;
        s.rows.removeAt(row);
        // Back at one row, its amount is the Grand Total again, not what was typed.
        if (s.rows.size() == 1)
            s.rows.first().amount.clear();
    });
}

void CheckoutCubit::chooseParty(const Party &party)
{
    update([&](CheckoutState &s) {
        s.order.party = party;
        s.partyText = party.name.value_or(QString());
    });
}

void CheckoutCubit::setPartyText(const QString &text)
{
    update([&](CheckoutState &s) {
        s.partyText = text;
        // A name typed over the chosen one no longer names that party.
        if (s.order.party && text != s.order.party->name.value_or(QString()))
            s.order.party.reset();
    });
}

void CheckoutCubit::setBillTo(int field, const QString &text)
{
    update([&](CheckoutState &s) {
        if (field < 0 || field >= CheckoutState::billToFieldCount)
            return;
        s.billToTexts[field] = text;
        switch (field) {
        case CheckoutState::receiverName: s.order.reciverName = text; break;
        case CheckoutState::businessName: s.order.businessName = text; break;
        case CheckoutState::businessAddress: s.order.businessAddress = text; break;
        case CheckoutState::gstin: s.order.gst = text; break;
        default: break; // the DL number is no part of the order
        }
    });
}

void CheckoutCubit::showBillTo(bool on)
{
    update([&](CheckoutState &s) { s.billTo = on; });
}

void CheckoutCubit::setConvertToSale(bool on)
{
    update([&](CheckoutState &s) { s.convertToSale = on; });
}

void CheckoutCubit::includePayments()
{
    update([](CheckoutState &s) {
        const QString grand = s.totalPrice();
        if (s.isSinglePayment())
            s.rows.first().amount = grand;
        s.order.modeOfPayment = checkout::paymentEntries(grand, s.modes(), s.amounts(), s.isSinglePayment());
    });
}

void CheckoutCubit::setTime(const QDateTime &time)
{
    const QDateTime stamp = time.isValid() ? time : QDateTime::currentDateTime();
    m_timeStamp = stamp;
    update([&](CheckoutState &s) { s.timeStamp = checkout::saleReturnNumber(stamp); });
}

QCoro::Task<std::optional<int>> CheckoutCubit::count(int which)
{
    QPointer<CheckoutCubit> self(this);
    const std::optional<int> n = co_await checkout::readCount(checkout::DocumentCount(which));
    // Without a count no number can be given, so nothing may be saved.
    if (!n && self)
        setStatus(CheckoutError{});
    co_return n;
}

QCoro::Task<std::optional<int>> CheckoutCubit::getSalesNum()
{
    return count(int(checkout::DocumentCount::sales));
}

QCoro::Task<std::optional<int>> CheckoutCubit::getPurchasesNum()
{
    return count(int(checkout::DocumentCount::purchases));
}

QCoro::Task<std::optional<int>> CheckoutCubit::getEstimateNum()
{
    return count(int(checkout::DocumentCount::estimates));
}
