#pragma once
// The payment reminder of a party's ledger as a WhatsApp message: the click-to-chat address of the party's
// ten-digit number under "+91", with the reminder as its one "text" query value.
#include "widgets/whatsapp_invoice.h"

#include <QString>

// The reminder's words: the shop's name and the balance without its sign, with two decimals; two line breaks
// before the closing line.
QString paymentReminderText(const QString &businessName, double balance);

// The address for a whatsappNumber result. The whole text is one percent-encoded query value, so a name with
// "&", "#" or "+" cannot change the link.
QString whatsappReminderAddress(const QString &number, const QString &businessName, double balance,
                                const QString &chatBase = whatsappChatBase);
