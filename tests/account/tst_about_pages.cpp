// "About" and the two legal pages: the rows, the pages they open outside the route table, the sections in their
// order, and the maker's details taken from the settings.
#include "route_outcome.h"
#include "screen_fixture.h"
#include "test_application.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "pages/AboutOptionPage.h"
#include "pages/legal_details.h"
#include "pages/privacy_policy.h"
#include "pages/terms_conditions.h"
#include "services/global.h"
#include "widgets/placeholder_page.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstAboutPages : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    QAbstractButton *row(const char *caption) const
    {
        return navigator->findChild<QAbstractButton *>(QStringLiteral("about:")
                                                       + QString::fromLatin1(caption));
    }

    void openAbout()
    {
        navigator = ScreenFixture::mount(ScreenFixture::builtRoutes({QStringLiteral("about")}), {900, 700},
                                         QStringLiteral("/root-placeholder"));
        track(navigator->push(QStringLiteral("about")));
        QVERIFY(qobject_cast<AboutOptionPage *>(navigator->topPage()));
    }

private Q_SLOTS:
    void cleanup()
    {
        navigator.reset();
        QSettings().clear();
    }

    void theRowsOpenTheLegalPagesAndBackLeadsHome()
    {
        QSettings settings;
        settings.setValue(LegalDetails::makerKey, QStringLiteral("Kirana Tools LLP"));
        settings.setValue(LegalDetails::contactEmailKey, QStringLiteral("help@kirana-tools.example"));
        settings.setValue(LegalDetails::jurisdictionKey, QStringLiteral("Nagpur"));
        openAbout();
        QCOMPARE(navigator->topPage()->accessibleName(), QStringLiteral("About"));

        QTest::mouseClick(row("Terms of Service"), Qt::LeftButton);
        auto *terms = qobject_cast<TermsAndConditionsPage *>(navigator->topPage());
        QVERIFY(terms);
        QCOMPARE(terms->title(), QStringLiteral("Terms And Conditions"));
        const QString text = terms->findChild<QLabel *>(QStringLiteral("termsText"))->text();
        QVERIFY(text.contains(QStringLiteral("published by Kirana Tools LLP")));
        QVERIFY(text.contains(QStringLiteral("laws of India. The courts of Nagpur alone")));
        QVERIFY(text.endsWith(QStringLiteral("write to help@kirana-tools.example.")));
        QTest::mouseClick(terms->backButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AboutOptionPage *>(navigator->topPage()));

        QTest::mouseClick(row("Privacy Policy"), Qt::LeftButton);
        auto *policy = qobject_cast<PrivacyPolicyPage *>(navigator->topPage());
        QVERIFY(policy);
        QStringList headings;
        for (QLabel *h : policy->findChildren<QLabel *>(QStringLiteral("policyHeading"))) {
            headings << h->text();
            QCOMPARE(h->font().pixelSize(), 17);
            QCOMPARE(h->font().weight(), QFont::Bold);
        }
        QCOMPARE(headings.size(), 8);
        for (int i = 0; i < 8; ++i)
            QVERIFY2(headings[i].startsWith(QString::number(i + 1) + QStringLiteral(". ")),
                     qPrintable(headings[i]));
        QCOMPARE(
            policy->findChild<QLabel *>(QStringLiteral("policyContact"))->text(),
            QStringLiteral("If you have questions about this policy, write to help@kirana-tools.example."));
        QTest::mouseClick(policy->backButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AboutOptionPage *>(navigator->topPage()));
        QTest::mouseClick(navigator->topPage()->findChild<QAbstractButton *>(QStringLiteral("backButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->depth(), 1);
    }

    // Whatever the settings hold (or when they hold nothing), the texts read as written sentences: none
    // starts in lower case, and the lettered points keep their letters.
    void legalTextsReadAsSentences_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("sentenceStart"); // how the maker reads where it opens a sentence
        QTest::newRow("unset") << ""
                               << "The publisher of this copy of Vantrel is";
        QTest::newRow("set") << "Kirana Tools LLP"
                             << "Kirana Tools LLP is";
        QTest::newRow("set in lower case") << "kirana tools"
                                           << "Kirana tools is";
    }

    void legalTextsReadAsSentences()
    {
        QFETCH(QString, maker);
        QFETCH(QString, sentenceStart);
        if (!maker.isEmpty())
            QSettings().setValue(LegalDetails::makerKey, maker);
        QString all = TermsAndConditionsPage::text() + u'\n' + PrivacyPolicyPage::introduction() + u'\n'
                      + PrivacyPolicyPage::closing();
        for (const PrivacyPolicyPage::Section &section : PrivacyPolicyPage::sections())
            all += u'\n' + section.heading + u'\n' + section.text;
        const QRegularExpression lowerStart(QStringLiteral("(^|[.!?] +)\\p{Ll}"));
        const QRegularExpressionMatch lower = lowerStart.match(all);
        QVERIFY2(!lower.hasMatch(), qPrintable(all.mid(qMax(0, lower.capturedStart() - 40), 80)));
        QVERIFY2(all.contains(QStringLiteral(". ") + sentenceStart), qPrintable(all.left(400)));
        QVERIFY(all.contains(QStringLiteral("\na. ")));
    }

    void unsetDetailsInventNobody()
    {
        const QString all = TermsAndConditionsPage::text() + PrivacyPolicyPage::introduction()
                            + PrivacyPolicyPage::closing();
        // No address of anyone's, and the stand-ins say who to ask.
        QVERIFY(!all.contains(u'@'));
        QVERIFY(all.contains(QStringLiteral("the publisher of this copy of Vantrel")));
    }
};

VANTREL_TEST_MAIN(TstAboutPages)
#include "tst_about_pages.moc"
