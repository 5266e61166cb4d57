#pragma once
// The dialog that prints or sends an order from the checkout screen, in its saved form (after the
// order was stored) or unsaved form (the screen's "Share").
//
// Saved, every way out of it but a thermal bill through the "defaultBill" preference and a WhatsApp
// send returns to the navigator's first screen; unsaved, closing it returns to the checkout screen.
#include "widgets/share_host.h"
#include "widgets/whatsapp_invoice.h"

#include <qcoro/qcorotask.h>

class QWidget;

// Opens the dialog above `context`'s route; `user` is the shop read just before, whose details go
// into the WhatsApp message. Finishes when the dialog is closed.
QCoro::Task<> openShareModal(QWidget *context, ShareHost &host, User user, bool saved);
