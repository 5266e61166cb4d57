/*
 * Holds the tables behind the preferences screen and the helpers that read and seed its flags in
 * QSettings. flags() and sizes() build their arrays once, on first call, as function-local statics
 * and hand out references to them. flagOf looks a key up in the flag table, and readFlag and
 * writeMissingDefaults both go through it to find a flag's default.
 */
#include "widgets/preferences.h"

namespace preferences {

const std::array<FlagPreference, 5> &flags()
{
    // Built on first call and kept for the program's life, so the references handed out here and
    // the pointers flagOf returns stay valid.
    static const std::array<FlagPreference, 5> all = {{
        {shareButton, false, QStringLiteral("Share invoice before sale"),
         QStringLiteral("You can share invoice before saving order at checkout")},
        {barcodeButton, true, QStringLiteral("Barcode button"),
         QStringLiteral(
             "You will get a barcode button which will open your camera and you can scan product barcode "
             "to fetch them")},
        {pendingOrders, false, QStringLiteral("Skip pending orders"),
         QStringLiteral("You will be redirected to checkout after swiping in Sale page")},
        {readyOrders, false, QStringLiteral("Order Ready"),
         QStringLiteral("Kitchen staff can mark an order ready to notify the staff")},
        {refreshPendingOrders, false, QStringLiteral("Auto refresh pending orders"),
         QStringLiteral("Pending orders page will be refreshed in the interval of 30 seconds")},
    }};
    return all;
}

const std::array<SizePreference, 2> &sizes()
{
    static const std::array<SizePreference, 2> all = {{
        {defaultBill,
         {QStringLiteral("57mm"), QStringLiteral("80mm"), QStringLiteral("A4")},
         QStringLiteral("Default bill size"),
         QStringLiteral("Select which type of bill you want to print in checkout")},
        {defaultKot,
         {QStringLiteral("57mm"), QStringLiteral("80mm")},
         QStringLiteral("Default kot bill size"),
         QStringLiteral("Select which type of bill you want to print in kot")},
    }};
    return all;
}

namespace {
// Linear search over the flag table; a key that is no flag, such as a size key, gives null.
const FlagPreference *flagOf(const QString &key)
{
    for (const FlagPreference &f : flags())
        if (f.key == key)
            return &f;
    return nullptr;
}
} // namespace

bool readFlag(const QSettings &store, const QString &key)
{
    const FlagPreference *flag = flagOf(key);
    // A key with no table entry falls back to false.
    const bool fallback = flag && flag->defaultValue;
    // contains is asked first so that an absent key yields the table default; a stored value goes
    // through toBool.
    return store.contains(key) ? store.value(key, fallback).toBool() : fallback;
}

std::optional<QString> readSize(const QSettings &store, const QString &key)
{
    // Sizes keep no default: an absent key gives nullopt, not the first listed size.
    if (!store.contains(key))
        return std::nullopt;
    return store.value(key).toString();
}

void writeMissingDefaults(QSettings &store, const QStringList &keys)
{
    for (const QString &key : keys)
        if (const FlagPreference *flag = flagOf(key); flag && !store.contains(key))
            store.setValue(key, flag->defaultValue);
    // sync writes the new values to permanent storage now instead of leaving it to QSettings to do
    // later.
    store.sync();
}

} // namespace preferences
