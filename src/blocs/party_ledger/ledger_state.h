#pragma once
// States of the party ledger's holder.
#include "models/order.h"
#include "models/party.h"

#include <QList>
#include <QString>

#include <variant>

struct SpecificPartyInitial {};
// The first fetch runs.
struct SpecificPartyLoading {};
// The ledger entries as the backend returned them (unsorted) and the party with its current balance.
struct SpecificPartyListRender {
    QList<Order> entries;
    Party party;
};
struct SpecificPartyError {
    QString message;
    // Why the fetch failed (the backend's message, the network's reason); empty for other errors.
    QString detail;
};

using SpecificPartyState =
    std::variant<SpecificPartyInitial, SpecificPartyLoading, SpecificPartyListRender, SpecificPartyError>;
