// The screens driven with the keyboard alone against the real backend: Escape leaves every pushed form and
// dialog as its back or close control would, sending nothing, and Enter in a form's last field submits it.
#include "screen_fixture.h"

#include "models/route_args.h"
#include "widgets/custom_drop_down.h"
#include "widgets/custom_text_field.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

Q_DECLARE_METATYPE(std::any)

class TestKeyboardForms : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    QLineEdit *edit(const char *name) const
    {
        auto *field = f->navigator->top()->findChild<CustomTextField *>(QString::fromLatin1(name));
        return field ? field->lineEdit() : nullptr;
    }

    // Types into the field that has the keyboard, then presses Enter there.
    static void typeAndEnter(const QString &text)
    {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>(QStringList{"/create_expense", "/create_party", "changepassword",
                                                        "set-pin", "about", "default-preferences",
                                                        "/create-product", "/create_sale"});
        QVERIFY(QTest::qWaitForWindowExposed(f->navigator.get()));
    }
    void cleanup() { f.reset(); }

    void escapeLeavesEveryForm_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<std::any>("argument");
        QTest::newRow("expense form") << "/create_expense" << std::any();
        QTest::newRow("party form") << "/create_party"
                                    << std::any(
                                           CreatePartyArguments{{}, {}, {}, {}, QStringLiteral("customer")});
        QTest::newRow("PIN lock") << "set-pin" << std::any(false);
        QTest::newRow("about") << "about" << std::any();
        QTest::newRow("preferences") << "default-preferences" << std::any();
        QTest::newRow("product form") << "/create-product" << std::any(CreateProductArgs{});
        QTest::newRow("sale entry") << "/create_sale" << std::any(BillingPageArgs{});
    }

    void escapeLeavesEveryForm()
    {
        QFETCH(QString, route);
        QFETCH(std::any, argument);
        auto outcome = f->push(route, argument);
        QCOMPARE(f->navigator->topRouteName(), route);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f->navigator->top();
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(f->navigator->topRouteName(), QStringLiteral("/root"));
        QCOMPARE(f->navigator->depth(), 1);
    }

    // Name, Enter, phone, Enter, address, Enter: the party is saved with no click.
    void enterInTheLastFieldSavesTheParty()
    {
        auto outcome = f->push(QStringLiteral("/create_party"),
                               CreatePartyArguments{{}, {}, {}, {}, QStringLiteral("customer")});
        edit("nameField")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit("nameField"));
        typeAndEnter(QStringLiteral("Ramesh Traders"));
        QCOMPARE(QApplication::focusWidget(), edit("phoneField"));
        typeAndEnter(QStringLiteral("9876501234"));
        QCOMPARE(QApplication::focusWidget(), edit("addressField"));
        typeAndEnter(QStringLiteral("Sadar Bazar, Nagpur"));
        QTRY_VERIFY(outcome->done);
        QVERIFY2(f->lines().join(u' ').contains(QLatin1String("POST")), qPrintable(f->lines().join(u',')));
        QVERIFY(f->server->proxy().requests().last().body.contains("Ramesh Traders"));
    }

    // With a payment mode chosen from the keyboard, Enter in the last text field saves the expense.
    void enterInTheLastFieldSavesTheExpense()
    {
        auto outcome = f->push(QStringLiteral("/create_expense"));
        QWidget *screen = f->navigator->top();
        QComboBox *mode =
            screen->findChild<CustomDropDownField *>(QStringLiteral("paymentField"))->comboBox();
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Down);
        QVERIFY(!mode->currentText().isEmpty());
        edit("headerField")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit("headerField"));
        typeAndEnter(QStringLiteral("Shop rent"));
        typeAndEnter(QStringLiteral("12000"));
        QCOMPARE(QApplication::focusWidget(), edit("descriptionField"));
        typeAndEnter(QStringLiteral("December"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(f->server->proxy().requests().last().body.contains("Shop rent"));
    }
};

VANTREL_TEST_MAIN(TestKeyboardForms)
#include "tst_keyboard_forms.moc"
