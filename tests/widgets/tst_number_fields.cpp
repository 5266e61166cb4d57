// Number fields on a keyboard: what each kind of field lets in as a user types, what it then shows, and
// what its screen takes from it when Enter is pressed.
#include "app/navigator.h"
#include "models/amount_text.h"
#include "records.h"
#include "screen_fixture.h"
#include "services/global.h"
#include "test_application.h"
#include "widgets/custom_text_field.h"
#include "widgets/product_card_horizontal.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// What a screen takes from a form field on Enter: the saved text, or the message that blocks it.
struct Taken {
    QString shown;
    QString sent; // "" when nothing is taken
};

} // namespace

class TestNumberFields : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    static void typeAfterSelectingAll(QLineEdit *edit, const QString &typed)
    {
        edit->setFocus();
        edit->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }

    // The quantity field of a line card (a plain line edit): a "-" gets in, for its message.
    Taken lineQuantity(const QString &typed, QString *message)
    {
        std::optional<double> reported;
        ProductCardPurchase card(
            ProductRecord(QStringLiteral("Basmati rice 5 kg")).id(QStringLiteral("p1")).price(118), 1,
            QStringLiteral("sale"), QStringLiteral("0"),
            {.onQuantityChanged = [&reported](double q) { reported = q; }}, navigator->top());
        card.show();
        auto *field = card.findChild<QLineEdit *>(QStringLiteral("quantity"));
        typeAfterSelectingAll(field, typed);
        *message = SnackBarHost::of(navigator.get())->currentText();
        const QString shown = field->text();
        QTest::keyClick(field, Qt::Key_Return);
        return {shown, reported ? QString::number(*reported) : QString()};
    }

    // A form field (the fields' own line edit) restricted the way the screens restrict it.
    static Taken formField(NumberKeys keys, const QString &typed)
    {
        QString saved;
        CustomTextField field({.label = QStringLiteral("Amount"),
                               .onSaved = [&saved](const QString &t) { saved = t; },
                               .validator = validateAmountText});
        restrictToNumber(field.lineEdit(), keys);
        field.show();
        typeAfterSelectingAll(field.lineEdit(), typed);
        field.save();
        const std::optional<QString> refused = validateAmountText(field.text());
        return {field.text(), refused ? *refused : saved};
    }

private Q_SLOTS:
    void init()
    {
        navigator = ScreenFixture::mount(
            [](const QString &, const std::any &) { return std::make_unique<QWidget>(); }, {800, 600},
            QStringLiteral("/root"));
    }

    void cleanup() { navigator.reset(); }

    void typedInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        struct Row {
            const char *typed;
            const char *shown;
            const char *sent;
        };
        const QString comma = amountMessages::comma;
        // A line card's quantity: a "-" gets in and keeps "Negative quantity not allowed".
        const Row quantity[] = {{"abc", "1.0", "1"}, {" 500 ", "500", "500"}, {"1.2.3", "1.23", "1.23"},
                                {"-1", "-1", "-1"},  {"12,5", "125", "125"},  {"", "", ""}};
        // A payment or price: a "," gets in and keeps its message; no "-".
        const Row amount[] = {{"abc", "", ""},  {" 500 ", "500", "500"}, {"1.2.3", "1.23", "1.23"},
                              {"-1", "1", "1"}, {"12,5", "12,5", "(,)"}, {"", "", ""}};
        // An amount with no message of its own for "," or "-" (expenses, discounts, MRP).
        const Row plain[] = {{"abc", "", ""},  {" 500 ", "500", "500"}, {"1.2.3", "1.23", "1.23"},
                             {"-1", "1", "1"}, {"12,5", "125", "125"},  {"", "", ""}};
        // A whole number (phone, WhatsApp number, days): digits only.
        const Row whole[] = {{"abc", "", ""},  {" 500 ", "500", "500"}, {"1.2.3", "123", "123"},
                             {"-1", "1", "1"}, {"12,5", "125", "125"},  {"", "", ""}};
        const auto add = [&](const char *kind, const auto &rows) {
            for (const Row &row : rows) {
                const QString sent = QString::fromLatin1(row.sent) == QLatin1String("(,)")
                                         ? comma
                                         : QString::fromLatin1(row.sent);
                QTest::addRow("%s, typed \"%s\"", kind, row.typed)
                    << QString::fromLatin1(kind) << QString::fromLatin1(row.typed)
                    << QString::fromLatin1(row.shown) << sent;
            }
        };
        add("line quantity", quantity);
        add("payment amount", amount);
        add("plain amount", plain);
        add("whole number", whole);
    }

    void typedInput()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        Taken taken;
        QString message;
        if (kind == QLatin1String("line quantity"))
            taken = lineQuantity(typed, &message);
        else if (kind == QLatin1String("payment amount"))
            taken = formField(NumberKeys{.comma = true}, typed);
        else if (kind == QLatin1String("plain amount"))
            taken = formField(NumberKeys{}, typed);
        else
            taken = formField(NumberKeys{.point = false}, typed);
        QCOMPARE(taken.shown, shown);
        QCOMPARE(taken.sent, sent);
        if (kind == QLatin1String("line quantity"))
            QCOMPARE(message,
                     typed.startsWith(u'-') ? QStringLiteral("Negative quantity not allowed") : QString());
    }

    // Pasted text is held to the same rule: blanks around a number go, anything else is refused whole.
    void pastedText_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a number with blanks around it") << "  250.5\t"
                                                        << "250.5";
        QTest::newRow("a number with a unit") << "250 kg"
                                              << "";
        QTest::newRow("an exponent") << "1e5"
                                     << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
    }

    void pastedText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        for (bool formLineEdit : {true, false}) {
            CustomTextField field;
            QLineEdit plain;
            QLineEdit *edit = formLineEdit ? field.lineEdit() : &plain;
            restrictToNumber(edit);
            edit->insert(pasted);
            QCOMPARE(edit->text(), shown);
        }
    }
};

VANTREL_TEST_MAIN(TestNumberFields)
#include "tst_number_fields.moc"
