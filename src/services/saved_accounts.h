#pragma once
// The accounts saved for switching, in the desktop's secret service (never in settings or files of our own).
//
// Each account is one secret whose key is the e-mail address exactly as typed and whose value is its
// password. The secret service cannot list its keys, so one more entry, under a key without "@", holds the
// saved e-mail addresses in the order they were first saved. Nothing is ever written in the clear: when no
// secret service is there, saving fails with the reason and nothing is kept.
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

struct SavedAccount {
    QString email;
    QString password;
};

class SavedAccounts {
public:
    // The service name under which the secrets are kept.
    static inline const QString service = QStringLiteral("vantrel");
    // The entry listing the saved e-mail addresses (a JSON array of texts).
    static inline const QString indexKey = QStringLiteral("saved-accounts");

    virtual ~SavedAccounts() = default;

    // The one instance every caller shares.
    static const SavedAccounts &shared();

    // A secret service that refuses or is missing gives a Failure whose text names its reason, never a
    // secret.

    // Writes the account; an e-mail already saved gets the new password. Saves run one after another, so
    // two sign-ins in quick succession both reach the index.
    [[nodiscard]] virtual QCoro::Task<Done> save(QString email, QString password) const;
    // The saved accounts in the order of the index; an address whose secret has gone is left out.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<SavedAccount>>> accounts() const;
    // The password saved for an e-mail; none when there is no such account.
    [[nodiscard]] virtual QCoro::Task<Outcome<std::optional<QString>>> password(QString email) const;
    // The saved e-mail addresses (the index alone).
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<QString>>> emails() const;
};
