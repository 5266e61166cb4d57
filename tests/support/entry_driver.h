#pragma once
// Drives what the order entry screens share, as a cashier would: the picker opened from the screen's button and
// closed with products, and the snack bar that a step showed.
#include "models/product.h"

#include <QList>
#include <QString>

class Navigator;
class OrderEntryPage;

// Opens the picker from the screen and closes it with the given products; true once the screen merged them.
bool pickWith(Navigator &navigator, OrderEntryPage *page, QList<Product> picked);
// The text of the snack bar on show ("" when none).
QString shownSnack(const Navigator &navigator);
