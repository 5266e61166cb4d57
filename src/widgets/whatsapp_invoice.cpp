#include "widgets/whatsapp_invoice.h"

#include <QLocale>
#include <QSettings>

namespace {

// The fixed pieces are written already encoded; "₹" stands as its UTF-8 escape.
const QString rupee = QStringLiteral("%E2%82%B9");

QString times(const char *piece, int n) { return QString::fromLatin1(piece).repeated(n); }

QString valueOrNull(const std::optional<QString> &v)
{
    return wire::queryValue(v ? *v : QStringLiteral("null"));
}

QString paymentText(const std::optional<QList<Json>> &payments)
{
    if (!payments)
        return QStringLiteral("null");
    QStringList entries;
    for (const Json &entry : *payments) {
        const Json *mode = wire::field(entry, "mode");
        const Json *amount = wire::field(entry, "amount");
        entries << (mode ? wire::asText(*mode) : QStringLiteral("N/A")) + QStringLiteral(" : ")
                       + (amount ? wire::asText(*amount) : QString());
    }
    return entries.join(QStringLiteral(", "));
}

} // namespace

QString whatsappChatBaseSetting()
{
    const QString base = QSettings().value(QLatin1String(whatsappChatBaseKey)).toString().trimmed();
    return base.isEmpty() ? whatsappChatBase : base;
}

std::optional<QString> whatsappNumber(const QString &typed)
{
    const QString number = typed.trimmed();
    if (number.size() != 10)
        return std::nullopt;
    for (QChar c : number)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return number;
}

QString whatsappInvoiceAddress(const QString &number, const User &user,
                               const std::optional<QList<Json>> &payments, const QString &subTotal,
                               const QString &taxGst, const QString &discount,
                               const QList<OrderItemInput> &lines, QDate today, const QString &chatBase)
{
    using wire::queryValue;
    const QString rule = QStringLiteral("%0A") + times("-", 36);
    const QString equals = QStringLiteral("%0A") + times("%3D", 24) + QStringLiteral("%0A");

    QString m;
    m += equals + times("%20", 23) + QStringLiteral("INVOICE") + equals;
    m += QStringLiteral("Date%3A%20")
         + queryValue(QLocale(QLocale::English, QLocale::UnitedStates)
                          .toString(today, QStringLiteral("dd MMMM yyyy")));
    m += QStringLiteral("%0ACustomer%20Name%3A%20") + valueOrNull(user.businessName);
    m += QStringLiteral("%0AEmail%3A%20") + valueOrNull(user.email);
    m += QStringLiteral("%0AMobile%20Number%3A%20")
         + (user.phoneNumber ? QString::number(*user.phoneNumber) : QStringLiteral("null"));
    m += rule;
    m += QStringLiteral("%0A") + times("%20", 5) + QStringLiteral("ITEM") + times("%20", 5)
         + QStringLiteral("QTY") + times("%20", 5) + QStringLiteral("PRICE") + times("%20", 5)
         + QStringLiteral("TOTAL");
    m += rule;
    for (const OrderItemInput &line : lines) {
        const QString name = line.product && line.product->name ? *line.product->name : QString();
        const double price = line.product ? line.product->sellingPrice : 0;
        // Cut after four characters, never between the two halves of a surrogate pair.
        qsizetype cutAt = 0;
        for (int n = 0; n < 4 && cutAt < name.size(); ++n)
            cutAt += name[cutAt].isHighSurrogate() && cutAt + 1 < name.size()
                             && name[cutAt + 1].isLowSurrogate()
                         ? 2
                         : 1;
        const bool cut = cutAt < name.size();
        const QString head = name.left(cutAt);
        m += QStringLiteral("%0A%09%09%09") + queryValue(head);
        m += QStringLiteral("%09%09%20%09%09%09") + queryValue(wire::numberText(line.quantity));
        m += times("%09", 6) + queryValue(wire::numberText(price));
        m += times("%09", 7) + queryValue(wire::moneyNumberText(price * line.quantity));
        if (cut)
            m += QStringLiteral("%0A%09%09%09") + queryValue(name.mid(cutAt));
    }
    m += rule;
    m += QStringLiteral("%0ASubtotal%3A%20") + rupee + QStringLiteral("%20") + queryValue(subTotal);
    m += QStringLiteral("%0AGST%20Charges%3A%20") + rupee + QStringLiteral("%20") + queryValue(taxGst);
    m += QStringLiteral("%0ADiscount%3A%20") + rupee + QStringLiteral("%20") + queryValue(discount);
    m += QStringLiteral("%0AGrand%20Total%3A%20") + rupee + QStringLiteral("%20")
         + queryValue(wire::moneyNumberText(wire::numberOrZero(subTotal) + wire::numberOrZero(taxGst)));
    m += rule;
    m += QStringLiteral("%0A") + times("%20", 14) + QStringLiteral("PAYMENT%20DETAILS");
    m += rule;
    m += QStringLiteral("%0APayment%20Method%3A%20") + queryValue(paymentText(payments));
    m += rule;
    m += QStringLiteral("%0AThank%20you%20for%20your%20business%21%0A");

    return chatBase + QStringLiteral("91") + wire::pathSegment(number) + QStringLiteral("?text=") + m;
}
