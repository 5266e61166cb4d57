#pragma once
// Shared helpers of the forms and lists: the date label, the party suggestion row (the amount
// validator lives in models/amount_text.h).
#include "models/amount_text.h"

#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <QString>

#include <optional>

struct Party;

// "5.3.2024 | 9:05 PM": day, month and year without leading zeros, then the time on a 12-hour
// clock. The fields are taken as the time holds them; a UTC time is not turned into local time.
QString currentdateText(const QDateTime &time);
// The same text as a label in grey (black at 45 %), 13 pixels.
QLabel *currentdate(const QDateTime &time, QWidget *parent = nullptr);

// The suggestion row of the party search fields: a person icon and the party's name ("" without one).
QWidget *buildPartySuggestionTile(const Party &party, QWidget *parent = nullptr);
