#pragma once
// The user's choices that change how the order and billing screens behave.
//
// The choices live in QSettings under fixed keys. A screen that honours one reads it itself when it starts:
//     QSettings store;
//     const bool skip = preferences::readFlag(store, preferences::pendingOrders);
// An absent flag reads as its default; the two bill sizes stay absent until a size is chosen.
#include <QSettings>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace preferences {

inline const QString shareButton = QStringLiteral("share-button-preference");
inline const QString barcodeButton = QStringLiteral("barcode-button-preference");
inline const QString pendingOrders = QStringLiteral("pending-orders-preference");
inline const QString readyOrders = QStringLiteral("ready-orders-preference");
inline const QString refreshPendingOrders = QStringLiteral("refresh-pending-orders-preference");
inline const QString defaultBill = QStringLiteral("defaultBill");
inline const QString defaultKot = QStringLiteral("default");

struct FlagPreference {
    QString key;
    bool defaultValue;
    QString title;
    QString subtitle;
};

struct SizePreference {
    QString key;
    QStringList sizes;
    QString title;
    QString subtitle;
};

// In the order of the screen's rows.
const std::array<FlagPreference, 5> &flags();
const std::array<SizePreference, 2> &sizes();

// The stored flag, or its default when the store does not hold it.
bool readFlag(const QSettings &store, const QString &key);
// The stored size; none until one has been chosen.
std::optional<QString> readSize(const QSettings &store, const QString &key);
// Writes the default of each given flag that the store does not hold yet.
void writeMissingDefaults(QSettings &store, const QStringList &keys);

} // namespace preferences
