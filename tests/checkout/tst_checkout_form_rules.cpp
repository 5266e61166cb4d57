// The payment rules of the checkout form: validators, the amount check and its tolerance, the payment
// entries sent with the order and the document numbers.
#include "blocs/checkout/checkout_form.h"

#include <QtTest>

using namespace checkout;

class TstCheckoutFormRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");   // "" when valid
        QTest::addColumn<QString>("further"); // "" when valid
        const QString max = QStringLiteral("Maximum value is 99999");
        const QString comma = QStringLiteral("(,) character are not allowed");
        QTest::newRow("blank") << ""
                               << ""
                               << "";
        QTest::newRow("limit") << "99999"
                               << ""
                               << "";
        QTest::newRow("above limit") << "99999.01" << max << "Amount not correct";
        QTest::newRow("comma") << "1,000" << comma << comma;
        QTest::newRow("no number") << "12a"
                                   << "Enter a valid number"
                                   << "Enter a valid number";
        QTest::newRow("nan") << "nan"
                             << "Enter a valid number"
                             << "Enter a valid number";
        QTest::newRow("infinity") << "inf"
                                  << "Enter a valid number"
                                  << "Enter a valid number";
    }
    void validators()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, further);
        QCOMPARE(validateFirstAmount(text).value_or(QString()), first);
        QCOMPARE(validateFurtherAmount(text).value_or(QString()), further);
    }

    void amountCheck_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<bool>("passes");
        QTest::newRow("exact") << "1000.00" << QStringList{"600", "400"} << true;
        QTest::newRow("0.99 over") << "1000.00" << QStringList{"600", "400.99"} << true;
        QTest::newRow("0.991 over") << "1000.00" << QStringList{"600", "400.991"} << false;
        QTest::newRow("0.99 under") << "1000.00" << QStringList{"600", "399.01"} << true;
        QTest::newRow("0.991 under") << "1000.00" << QStringList{"600", "399.009"} << false;
        QTest::newRow("hair above 0.99") << "1000.00" << QStringList{"1000.9900000000001"} << false;
        QTest::newRow("blank counts 0") << "236.00" << QStringList{"236", ""} << true;
        QTest::newRow("blank short") << "236.00" << QStringList{"200", ""} << false;
        QTest::newRow("no number") << "236.00" << QStringList{"236", "x"} << false;
        QTest::newRow("binary residue") << "0.30" << QStringList{"0.1", "0.2", "0.99"} << true;
    }
    void amountCheck()
    {
        QFETCH(QString, total);
        QFETCH(QStringList, amounts);
        QFETCH(bool, passes);
        QCOMPARE(checkAmounts(total, amounts, false), passes);
        QVERIFY(checkAmounts(total, {QString()}, true)); // one row carries the Grand Total itself
    }

    void entries()
    {
        QCOMPARE(Json(paymentEntries("236.00", {"Cash"}, {""}, true)).dump(),
                 R"([{"mode":"Cash","amount":236.0}])");
        QCOMPARE(Json(paymentEntries("1000.00", {"Cash", "", "UPI"}, {"600", "5", ""}, false)).dump(),
                 R"([{"mode":"Cash","amount":600.0},{"mode":"UPI","amount":"0"}])");
    }

    void numbers()
    {
        QCOMPARE(documentNumber(41), QStringLiteral("42"));
        QCOMPARE(documentNumber(0), QStringLiteral("1"));
        QCOMPARE(documentNumber(std::nullopt), QString());
        QCOMPARE(saleReturnNumber(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("05032024140709"));
    }
};

QTEST_GUILESS_MAIN(TstCheckoutFormRules)
#include "tst_checkout_form_rules.moc"
