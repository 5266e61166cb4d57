#pragma once
// Printing from the share dialog: the document counts, then the A4 invoice or a thermal bill of
// the checkout screen's order.
#include "widgets/share_host.h"

#include <qcoro/qcorotask.h>

enum class BillSize { mm57, mm80, a4 };

// Reads the counts the document is numbered from through the screen's state holder (each one more
// when the order is not saved yet) and starts the document; the document is written and opened
// without being waited for. Everything the document prints is taken from the screen before the
// first count is asked for, so the document still comes out when the screen goes away meanwhile.
// False when a count could not be read: then no document is made (the state holder has reported
// the failure).
QCoro::Task<bool> printBill(ShareHost &host, BillSize size, bool saved);
