/*
 * Builds small shared widgets. One formats a date-time as day.month.year with a 12-hour clock, one
 * wraps that text in a small grey label, and one assembles a suggestion row from a party's name
 * and a drawn person icon. Each builder creates its widgets under the given parent and sets fonts
 * and colours through palettes rather than style sheets.
 */
#include "widgets/helpers.h"

#include "models/party.h"
#include "models/wire.h"
#include "widgets/icons.h"
#include "widgets/look.h"

#include <QHBoxLayout>

QString currentdateText(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Maps the 24-hour clock onto 1 to 12. Hour 0 becomes 12 AM, 13 becomes 1, and 12 stays 12,
    // which reads PM because the test below is hour < 12.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1.%2.%3 | %4:%5 %6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(hour12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QLabel *currentdate(const QDateTime &time, QWidget *parent)
{
    auto *label = new QLabel(currentdateText(time), parent);
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, look::dateLabelGrey);
    label->setPalette(pal);
    return label;
}

QWidget *buildPartySuggestionTile(const Party &party, QWidget *parent)
{
    // A party without a name gives an empty title and an empty accessible name.
    const QString name = party.name.value_or(QString());
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("partySuggestionTile"));
    tile->setMinimumHeight(56);
    tile->setAccessibleName(name);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);

    auto *icon = new QLabel(tile);
    icon->setObjectName(QStringLiteral("partySuggestionIcon"));
    // Rendering at the tile's device pixel ratio keeps the icon sharp on dense screens; 138 is the
    // ink's alpha.
    icon->setPixmap(icons::person(look::ink(138)).pixmap(QSize(24, 24), tile->devicePixelRatioF()));
    icon->setFixedSize(40, 24);
    row->addWidget(icon);
    row->addSpacing(16);

    auto *title = new QLabel(name, tile);
    title->setObjectName(QStringLiteral("partySuggestionName"));
    QFont f = title->font();
    f.setPixelSize(16);
    title->setFont(f);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, look::ink(222));
    title->setPalette(pal);
    // Stretch 1 lets the name take all remaining width of the row.
    row->addWidget(title, 1);
    return tile;
}
