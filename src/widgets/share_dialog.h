#pragma once
// The dialog that prints or sends an order from the checkout screen, in its saved form (after the
// order was stored) or unsaved form (the screen's "Share").
//
// Saved, every way out of it but a thermal bill through the "defaultBill" preference and a WhatsApp
// send returns to the navigator's first screen; unsaved, closing it returns to the checkout screen.
#include "blocs/checkout/share_order.h"
#include "widgets/whatsapp_invoice.h"

#include <qcoro/qcorotask.h>

class QWidget;

// Opens the dialog above `context`'s route with its own copy of the order; `user` is the shop read just
// before, whose details go into the WhatsApp message. Finishes when the dialog is closed.
[[nodiscard]] QCoro::Task<> openShareModal(QWidget *context, ShareOrder order, User user, bool saved);
