#include "blocs/checkout/checkout_form.h"

#include "models/amount_text.h"

#include <cstdint>
#include <cstdlib>

namespace checkout {

namespace {

// Exact decimal in units of 1e-12; digits beyond that set a sticky last unit, so a value that is a
// hair above a limit never reads as the limit.
constexpr int Places = 12;
constexpr std::int64_t Scale = 1'000'000'000'000LL;

std::optional<std::int64_t> exactUnits(const QString &text)
{
    if (!wire::parseStrictNumber(text))
        return std::nullopt;
    QString t = text;
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(u'.');
    const QString whole = point < 0 ? t : t.left(point);
    const QString frac = point < 0 ? QString() : t.mid(point + 1);
    if (whole.size() > 6) // amounts above 999999 are refused long before
        return std::nullopt;
    std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    std::int64_t place = Scale / 10;
    for (qsizetype i = 0; i < frac.size(); ++i) {
        const int digit = frac.at(i).digitValue();
        if (i < Places) {
            units += digit * place;
            place /= 10;
        } else if (digit != 0) {
            units += 1;
            break;
        }
    }
    return negative ? -units : units;
}

} // namespace

std::optional<QString> validateFirstAmount(const QString &text) { return validateAmountText(text); }

std::optional<QString> validateFurtherAmount(const QString &text)
{
    // The shared validator, but a number above the limit is "Amount not correct" here.
    const std::optional<QString> message = validateAmountText(text);
    return message == amountMessages::maximum ? std::optional(amountNotCorrect) : message;
}

bool checkAmounts(const QString &grandTotal, const QStringList &amounts, bool singlePayment)
{
    if (singlePayment)
        return true;
    const std::optional<std::int64_t> total = exactUnits(grandTotal);
    if (!total)
        return false;
    std::int64_t sum = 0;
    for (const QString &a : amounts) {
        if (a.isEmpty())
            continue;
        const std::optional<std::int64_t> units = exactUnits(a);
        if (!units)
            return false;
        sum += *units;
    }
    return std::llabs(sum - *total) <= 99 * (Scale / 100);
}

QList<Json> paymentEntries(const QString &grandTotal, const QStringList &modes, const QStringList &amounts,
                           bool singlePayment)
{
    QList<Json> entries;
    if (singlePayment) {
        entries.append(Json{{"mode", modes.value(0).toStdString()},
                            {"amount", wire::parseStrictNumber(grandTotal).value_or(0.0)}});
        return entries;
    }
    for (qsizetype i = 0; i < modes.size(); ++i) {
        if (modes.at(i).isEmpty())
            continue;
        const QString amount = amounts.value(i);
        Json entry{{"mode", modes.at(i).toStdString()}};
        if (amount.isEmpty())
            entry["amount"] = "0";
        else
            entry["amount"] = wire::parseStrictNumber(amount).value_or(0.0);
        entries.append(std::move(entry));
    }
    return entries;
}

QString documentNumber(std::optional<int> count)
{
    return count ? QString::number(qint64(*count) + 1) : QString();
}

QString saleReturnNumber(const QDateTime &time) { return time.toString(QStringLiteral("ddMMyyyyHHmmss")); }

} // namespace checkout
