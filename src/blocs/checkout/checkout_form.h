#pragma once
// The rules of the checkout form that do not need a widget: the payment-row validators, the amount
// check against the Grand Total, the payment entries of the order and the document numbers.
#include "models/wire.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace checkout {

inline const QString amountNotCorrect = QStringLiteral("Amount not correct");
inline const QString selectMode = QStringLiteral("Please select a mode of payment");
inline const QString selectCreditParty = QStringLiteral("Please select a party for credit order");
inline const QString amountMismatch = QStringLiteral("Payment amount mismatch. Check grand total.");
inline const QStringList paymentModes{QStringLiteral("Cash"), QStringLiteral("Credit"),
                                      QStringLiteral("Bank Transfer"), QStringLiteral("UPI")};

// First row: the shared amount validator. Further rows: blank is valid, a comma or a number above
// 99999 is "Amount not correct"'s case, and a text that is no number is refused too.
std::optional<QString> validateFirstAmount(const QString &text);
std::optional<QString> validateFurtherAmount(const QString &text);

// Whether the rows add up to the Grand Total within 0.99, compared on exact decimals (no binary
// residue: 1000.99 against 1000.00 passes, 1000.991 fails). One row always passes; a text that is no
// number fails.
bool checkAmounts(const QString &grandTotal, const QStringList &amounts, bool singlePayment);

// The payment entries of the order: one row gives its mode with the Grand Total; several rows give
// one entry per row with a mode, the amount as a number, or the text "0" when blank.
QList<Json> paymentEntries(const QString &grandTotal, const QStringList &modes, const QStringList &amounts,
                           bool singlePayment);

// A new document's number: the stored count plus one; empty when the count is absent.
QString documentNumber(std::optional<int> count);
// A sale return's number: day, month, year, hour, minute, second of the time ("05032024140709").
QString saleReturnNumber(const QDateTime &time);

} // namespace checkout
