// The preference keys, their defaults and the screen that edits them.
#include "pages/preferences_page.h"
#include "test_application.h"
#include "widgets/custom_drop_down.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// init clears QSettings before each slot, so every page opens on an empty store unless the test
// writes keys first.
class TestPreferences : public QObject {
    Q_OBJECT

    std::unique_ptr<DefaultPreferences> open()
    {
        // The caller owns the page. Resetting the pointer destroys it, and the next open builds a
        // new page that reads the store again.
        auto page = std::make_unique<DefaultPreferences>();
        page->resize(900, 900);
        page->show();
        return page;
    }

    static void choose(CustomDropDownField *field, const QString &choice)
    {
        QComboBox *combo = field->comboBox();
        const int index = combo->findText(choice);
        // A failing QVERIFY returns only from this helper; the failure is still recorded for the
        // test.
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so it
        // is emitted by hand to act as one.
        Q_EMIT combo->activated(index);
    }

private Q_SLOTS:
    void init() { QSettings().clear(); }

    void firstOpeningWritesTheFiveFlagDefaults()
    {
        auto page = open();
        QSettings store;
        const QStringList expected = {preferences::shareButton, preferences::barcodeButton,
                                      preferences::pendingOrders, preferences::readyOrders,
                                      preferences::refreshPendingOrders};
        QStringList keys = store.allKeys();
        keys.sort();
        // Both lists are sorted, so the check does not depend on the order in which the page
        // writes the keys.
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(keys, sortedExpected);
        QCOMPARE(store.value(preferences::barcodeButton).toBool(), true);
        for (const QString &key : {preferences::shareButton, preferences::pendingOrders,
                                   preferences::readyOrders, preferences::refreshPendingOrders}) {
            QCOMPARE(store.value(key).toBool(), false);
            QCOMPARE(page->flagSwitch(key)->isChecked(), false);
        }
        QCOMPARE(page->flagSwitch(preferences::barcodeButton)->isChecked(), true);

        // The two sizes stay absent and their drop-downs show the hint.
        for (const QString &key : {preferences::defaultBill, preferences::defaultKot}) {
            QVERIFY(!store.contains(key));
            CustomDropDownField *field = page->sizeField(key);
            QVERIFY(!field->currentChoice().has_value());
            // Index -1 means nothing is selected, so the combo box shows its placeholder text.
            QCOMPARE(field->comboBox()->currentIndex(), -1);
            QCOMPARE(field->comboBox()->placeholderText(), QStringLiteral("select"));
        }
        // The bill size offers A4; the KOT size offers only the two roll widths.
        QCOMPARE(page->sizeField(preferences::defaultBill)->items(),
                 QStringList({QStringLiteral("57mm"), QStringLiteral("80mm"), QStringLiteral("A4")}));
        QCOMPARE(page->sizeField(preferences::defaultKot)->items(),
                 QStringList({QStringLiteral("57mm"), QStringLiteral("80mm")}));
    }

    void storedValuesAreShownAndKept()
    {
        {
            QSettings store;
            store.setValue(preferences::barcodeButton, false);
            store.setValue(preferences::refreshPendingOrders, true);
            // As the KOT print dialog writes it.
            store.setValue(preferences::defaultKot, QStringLiteral("80mm"));
        }
        auto page = open();
        QCOMPARE(page->flagSwitch(preferences::barcodeButton)->isChecked(), false);
        QCOMPARE(page->flagSwitch(preferences::refreshPendingOrders)->isChecked(), true);
        QCOMPARE(page->sizeField(preferences::defaultKot)->currentChoice(),
                 std::optional(QStringLiteral("80mm")));
        // Opening the page keeps the stored false rather than writing the default true, and still
        // writes no bill size.
        QSettings store;
        QCOMPARE(store.value(preferences::barcodeButton).toBool(), false);
        QVERIFY(!store.contains(preferences::defaultBill));
    }

    void switchWritesItsKey_data()
    {
        QTest::addColumn<QString>("key");
        // One row for each flag in preferences::flags(), named by its key.
        for (const preferences::FlagPreference &flag : preferences::flags())
            QTest::newRow(qPrintable(flag.key)) << flag.key;
    }

    void switchWritesItsKey()
    {
        QFETCH(QString, key);
        auto page = open();
        QAbstractButton *toggle = page->flagSwitch(key);
        // The state before the click is read from the switch, so the check works for barcode,
        // whose default is true, and for the flags whose default is false.
        const bool before = toggle->isChecked();
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->isChecked(), !before);
        QCOMPARE(QSettings().value(key).toBool(), !before);
        // readFlag must agree with the raw stored value.
        QCOMPARE(preferences::readFlag(QSettings(), key), !before);
        // The next opening reads it back.
        page.reset();
        page = open();
        QCOMPARE(page->flagSwitch(key)->isChecked(), !before);
    }

    void chosenSizePersistsAndCanBeChanged()
    {
        auto page = open();
        choose(page->sizeField(preferences::defaultBill), QStringLiteral("A4"));
        QCOMPARE(QSettings().value(preferences::defaultBill).toString(), QStringLiteral("A4"));
        page.reset();

        page = open();
        CustomDropDownField *field = page->sizeField(preferences::defaultBill);
        QCOMPARE(field->currentChoice(), std::optional(QStringLiteral("A4")));
        QCOMPARE(field->comboBox()->currentText(), QStringLiteral("A4"));
        // Choosing 57mm overwrites the stored A4.
        choose(field, QStringLiteral("57mm"));
        QCOMPARE(preferences::readSize(QSettings(), preferences::defaultBill),
                 std::optional(QStringLiteral("57mm")));
    }

    // The screen as drawn, for a person to look at (VANTREL_SCREENSHOT_DIR).
    void asDrawn()
    {
        QSettings().setValue(preferences::defaultBill, QStringLiteral("A4"));
        auto page = open();
        page->resize(1100, 760);
        const QImage shot = page->grab().toImage();
        const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("preferences.png"))));
        // The barcode switch is on: its thumb is drawn in the accent blue.
        QAbstractButton *toggle = page->flagSwitch(preferences::barcodeButton);
        // The point is 13 pixels in from the switch's right edge and centred vertically. It is
        // mapped into page coordinates because the screenshot is of the whole page.
        const QPoint thumb = toggle->mapTo(page.get(), QPoint(toggle->width() - 13, toggle->height() / 2));
        QCOMPARE(shot.pixelColor(thumb), QColor(0x00, 0x47, 0xFF));
    }

    void absentFlagsReadAsTheirDefaults()
    {
        QSettings store;
        QCOMPARE(preferences::readFlag(store, preferences::barcodeButton), true);
        QCOMPARE(preferences::readFlag(store, preferences::shareButton), false);
        QCOMPARE(preferences::readSize(store, preferences::defaultBill), std::nullopt);
        // Reading absent keys gives the defaults without writing anything, and readSize gives
        // nullopt for a size that has never been chosen.
        QVERIFY(store.allKeys().isEmpty());
    }
};

VANTREL_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
