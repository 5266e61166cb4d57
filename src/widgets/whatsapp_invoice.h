#pragma once
// The invoice as a WhatsApp message: the click-to-chat address of a ten-digit mobile number
// under the country code 91, with the message as its "text" query value.
#include "models/input/order_item_input.h"
#include "models/user.h"
#include "models/wire.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The click-to-chat base address used unless the caller passes another.
inline const QString whatsappChatBase = QStringLiteral("https://wa.me/");

// QSettings key of WhatsApp's click-to-chat base address (by default whatsappChatBase).
inline constexpr const char *whatsappChatBaseKey = "whatsapp/chatBase";

// The click-to-chat base address as set under whatsappChatBaseKey, or whatsappChatBase.
QString whatsappChatBaseSetting();

// The typed number when, trimmed, it is exactly ten ASCII digits; no value otherwise.
std::optional<QString> whatsappNumber(const QString &typed);

// The address that opens a chat with the number (a whatsappNumber result) and the invoice
// message filled in. The shop details come from `user` (a missing one reads "null"); `payments`
// are the order's payment entries ({"mode", "amount"}; none reads "null"): a stored sale opened
// for viewing shares the entries it was saved with, not ones rebuilt from empty payment rows;
// the three totals
// are the checkout's money texts. The grand total is Sub Total + Tax GST: the prices already
// carry the discount. Every inserted value is percent-encoded, so the address is plain ASCII.
QString whatsappInvoiceAddress(const QString &number, const User &user,
                               const std::optional<QList<Json>> &payments, const QString &subTotal,
                               const QString &taxGst, const QString &discount,
                               const QList<OrderItemInput> &lines, QDate today = QDate::currentDate(),
                               const QString &chatBase = whatsappChatBase);
