#pragma once
// The shared look of the form components: colours, radius, sizes and the plain label in one place.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace look {

inline const QColor accent{0x00, 0x47, 0xFF};        // buttons, spinners, the calendar
inline const QColor continueGreen{0x4C, 0xAF, 0x50}; // the continue button
inline const QColor prefixFill{0xEA, 0xEA, 0xEA};    // fields with an icon in front
inline const QColor fieldBorder{0x9E, 0x9E, 0x9E};   // idle field outline
inline const QColor focusBlue{0x21, 0x96, 0xF3};     // focused field outline
inline const QColor errorRed{0xD3, 0x2F, 0x2F};      // validator messages and their outline
inline const QColor hintGrey{0x00, 0x00, 0x00, 0x99};
inline const QColor dateLabelGrey{0x00, 0x00, 0x00, 0x73}; // black at 45 %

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
                  const QColor &colour = QColor());
// The same in a whole font.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

// The rupee sign, and an amount behind it after a space ("₹ 120.00").
inline const QString rupee = QStringLiteral("₹");
QString rupees(const QString &amount);

} // namespace look
