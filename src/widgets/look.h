#pragma once
// The shared look of the form components: colours, radius, sizes and the plain label in one place.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace look {

inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor black{0x00, 0x00, 0x00};
inline const QColor transparent{0x00, 0x00, 0x00, 0x00};
// the greys, lightest first
inline const QColor grey50{0xFA, 0xFA, 0xFA};
inline const QColor grey100{0xF5, 0xF5, 0xF5};
inline const QColor grey200{0xEE, 0xEE, 0xEE};
inline const QColor grey300{0xE0, 0xE0, 0xE0}; // card outlines and dividers
inline const QColor grey400{0xBD, 0xBD, 0xBD};
inline const QColor grey600{0x75, 0x75, 0x75};
inline const QColor grey700{0x61, 0x61, 0x61}; // icons and secondary text
inline const QColor grey800{0x42, 0x42, 0x42};
inline const QColor grey900{0x21, 0x21, 0x21};
inline const QColor hoverGrey{0xF0, 0xF0, 0xF0}; // rows of lists and menus under the pointer
inline const QColor ruleGrey{0xE6, 0xE6, 0xE6};  // the preferences' dividing lines
inline const QColor menuBorder{0xDD, 0xDD, 0xDD};
inline const QColor disabledFill{0xF2, 0xF2, 0xF2};
inline const QColor linkHover{0xEE, 0xF5, 0xFD};     // a dialog's link action under the pointer
inline const QColor selectedBlue{0xE3, 0xEB, 0xFF};  // the chosen row of a drop-down
inline const QColor focusedFill{0xD6, 0xDD, 0xF5};   // a card's quantity field with the focus
inline const QColor highlightFill{0xF7, 0xF9, 0xFF}; // a highlighted card
inline const QColor headingNavy{0x0B, 0x1B, 0x3F};
inline const QColor deleteRed{0xF4, 0x43, 0x36};
inline const QColor purchaseRed{0xE5, 0x39, 0x35};
inline const QColor saleGreen{0x43, 0xA0, 0x47};
inline const QColor sheetShadow{0x9E, 0x9E, 0x9E, 0x80};
// the home screen's tiles
inline const QColor productsTile{0xDC, 0xEB, 0xFF};
inline const QColor partyTile{0xDA, 0xF2, 0xE1};
inline const QColor expenseTile{0xFF, 0xE4, 0xDC};
inline const QColor reportsTile{0xEC, 0xE4, 0xFA};
inline const QColor accent{0x00, 0x47, 0xFF};        // buttons, spinners, the calendar
inline const QColor continueGreen{0x4C, 0xAF, 0x50}; // the continue button
inline const QColor prefixFill{0xEA, 0xEA, 0xEA};    // fields with an icon in front
inline const QColor fieldBorder{0x9E, 0x9E, 0x9E};   // idle field outline
inline const QColor focusBlue{0x21, 0x96, 0xF3};     // focused field outline
inline const QColor errorRed{0xD3, 0x2F, 0x2F};      // validator messages and their outline
inline const QColor hintGrey{0x00, 0x00, 0x00, 0x99};
inline const QColor dateLabelGrey{0x00, 0x00, 0x00, 0x73}; // black at 45 %

// Black at an alpha (0 to 255): shades, shadows and the inks of text.
inline QColor ink(int alpha) { return QColor(0, 0, 0, alpha); }
// A colour at an alpha (0 to 255).
inline QColor tint(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}
// A colour as a style sheet writes it ("#E0E0E0").
inline QString css(const QColor &colour) { return colour.name(QColor::HexRgb).toUpper(); }

constexpr int radius = 10;
constexpr int buttonMinWidth = 300;
constexpr int buttonMinHeight = 60;
constexpr int captionPixelSize = 30;
constexpr int labelPixelSize = 20;
constexpr int fieldPixelSize = 16;
constexpr int fieldMaxWidth = 400;
constexpr int fieldMinHeight = 44;
constexpr int contentPadH = 10;
constexpr int contentPadV = 2;

// A label of plain text (never rich text, whatever it holds) at the pixel size and weight, its text in
// `colour` when one is given.
QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent = nullptr,
                  const QColor &colour = {});
// The same in a whole font.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

// The rupee sign, and an amount behind it after a space ("₹ 120.00").
inline const QString rupee = QStringLiteral("₹");
QString rupees(const QString &amount);

} // namespace look
