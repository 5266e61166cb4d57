#pragma once
// Small icons drawn in code, so they stay sharp at any scale and need no image files.
#include <QColor>
#include <QIcon>

namespace icons {

QIcon person(const QColor &color = QColor(0x61, 0x61, 0x61));
QIcon search(const QColor &color = QColor(0x61, 0x61, 0x61));
QIcon chevronLeft(const QColor &color);
QIcon chevronRight(const QColor &color);
QIcon calendar(const QColor &color = QColor(0x61, 0x61, 0x61));
QIcon history(const QColor &color);
QIcon print(const QColor &color);
QIcon deleteBin(const QColor &color);
QIcon refresh(const QColor &color = QColor(0x21, 0x21, 0x21));
QIcon plus(const QColor &color = QColor(0x61, 0x61, 0x61));
QIcon cart(const QColor &color = QColor(0x61, 0x61, 0x61));
QIcon barcode(const QColor &color = QColor(0x21, 0x21, 0x21));
QIcon pencil(const QColor &color = QColor(Qt::white));

} // namespace icons
