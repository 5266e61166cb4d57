#pragma once
// The accounts saved for switching, in the desktop's secret service (never in settings or files of our own).
//
// Each account is one secret whose key is the e-mail address exactly as typed and whose value is its
// password. The secret service cannot list its keys, so one more entry, under a key without "@", holds the
// saved e-mail addresses in the order they were first saved. Nothing is ever written in the clear: when no
// secret service is there, saving fails with the reason and nothing is kept.
#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

struct SavedAccount {
    QString email;
    QString password;
};

// The secret service refused or is missing; what() gives its reason, never a secret.
class KeychainError : public std::runtime_error {
public:
    KeychainError(int code, const QString &reason);
    int code; // QKeychain::Error
};

class SavedAccounts {
public:
    // The service name under which the secrets are kept.
    static inline const QString service = QStringLiteral("vantrel");
    // The entry listing the saved e-mail addresses (a JSON array of texts).
    static inline const QString indexKey = QStringLiteral("saved-accounts");

    // Writes the account; an e-mail already saved gets the new password. Saves run one after another, so
    // two sign-ins in quick succession both reach the index. Throws KeychainError.
    [[nodiscard]] static QCoro::Task<> save(QString email, QString password);
    // The saved accounts in the order of the index; an address whose secret has gone is left out.
    // Throws KeychainError when the secret service cannot be read.
    [[nodiscard]] static QCoro::Task<QList<SavedAccount>> accounts();
    // The password saved for an e-mail; none when there is no such account.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> password(QString email);
    // The saved e-mail addresses (the index alone).
    [[nodiscard]] static QCoro::Task<QList<QString>> emails();
};
