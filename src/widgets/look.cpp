/*
 * Builds plain-text labels and rupee text. Both label builders set the font and colour the text
 * through the palette only when a valid colour is given.
 */
#include "widgets/look.h"

#include <QLabel>

namespace look {

namespace {

void paint(QLabel *label, const QColor &colour)
{
    // A default QColor is invalid, so leaving colour out keeps the label's inherited text colour.
    if (!colour.isValid())
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent,
                  const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    paint(label, colour);
    return label;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    paint(label, colour);
    return label;
}

// rupees("120.00") gives the sign, one space, then "120.00".
QString rupees(const QString &amount) { return rupee + QLatin1Char(' ') + amount; }

} // namespace look
