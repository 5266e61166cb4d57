#pragma once
// Small icons drawn in code, so they stay sharp at any scale and need no image files.
#include "widgets/look.h"
#include <QColor>
#include <QIcon>

namespace icons {

QIcon person(const QColor &color = look::grey700);
QIcon search(const QColor &color = look::grey700);
QIcon chevronLeft(const QColor &color);
QIcon chevronRight(const QColor &color);
QIcon calendar(const QColor &color = look::grey700);
QIcon history(const QColor &color);
QIcon print(const QColor &color);
QIcon deleteBin(const QColor &color);
QIcon refresh(const QColor &color = look::grey900);
QIcon plus(const QColor &color = look::grey700);
QIcon cart(const QColor &color = look::grey700);
QIcon barcode(const QColor &color = look::grey900);
QIcon pencil(const QColor &color = look::white);

} // namespace icons
