#include "widgets/helpers.h"

#include "models/wire.h"
#include "widgets/look.h"

QString currentdateText(const QDateTime &time) {
    const QDate d = time.date();
    const QTime t = time.time();
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1.%2.%3 | %4:%5 %6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(hour12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QLabel *currentdate(const QDateTime &time, QWidget *parent) {
    auto *label = new QLabel(currentdateText(time), parent);
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, look::dateLabelGrey);
    label->setPalette(pal);
    return label;
}

std::optional<QString> validateAmountText(const QString &text) {
    if (text.contains(u','))
        return amountMessages::comma;
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> value = wire::parseStrictNumber(text);
    if (!value)
        return amountMessages::notNumber;
    if (*value > 99999)
        return amountMessages::maximum;
    return std::nullopt;
}
