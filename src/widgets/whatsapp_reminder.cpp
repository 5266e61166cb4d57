#include "widgets/whatsapp_reminder.h"

#include "models/wire.h"

#include <cmath>

QString paymentReminderText(const QString &businessName, double balance)
{
    return QStringLiteral("Dear customer, your credit balance with ") + businessName
           + QStringLiteral(" is rupees ") + wire::twoDecimals(std::fabs(balance))
           + QStringLiteral(". Please pay the amount as soon as possible. Thank you for your business.\n\n"
                            "*Powered by Vantrel*");
}

QString whatsappReminderAddress(const QString &number, const QString &businessName, double balance,
                                const QString &chatBase)
{
    return chatBase + QStringLiteral("+91") + wire::pathSegment(number) + QStringLiteral("?text=")
           + wire::queryValue(paymentReminderText(businessName, balance));
}
