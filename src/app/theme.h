#pragma once
// The application's light look: flat app bars on the page background, black titles, accent blue.
#include <QColor>

class QApplication;

namespace theme {

inline const QColor accent{0x00, 0x47, 0xFF};         // spinners on light backgrounds, links, selection
inline const QColor pageBackground{0xFA, 0xFA, 0xFA}; // pages and their app bars
inline const QColor text{0x00, 0x00, 0x00, 0xDE};     // body text

// Style, palette and base font for the whole application.
void apply(QApplication &app);

} // namespace theme
