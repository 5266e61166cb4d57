#include "pages/terms_conditions.h"

#include "pages/legal_details.h"
#include "widgets/look.h"

#include <QLabel>
#include <QVBoxLayout>

QString TermsAndConditionsPage::text()
{
    const LegalDetails who = LegalDetails::fromSettings();
    return legal::asSentences(
        QStringLiteral(
            "These terms govern your use of Vantrel (\"the application\"), the billing and point-of-sale "
            "application published by %1. By installing or using the application you accept them.\n\n"
            "1. Use of the Application\n"
            "a. Licence: the application is licensed to you for running your own shop, not for commercial "
            "exploitation of the application itself; you may not sell, rent or sublicense it.\n"
            "b. Age and capacity: you must be at least 18 years old, or otherwise legally able to enter "
            "into "
            "a contract, to use the application.\n"
            "c. Your account: you are responsible for keeping your sign-in details and PIN secret and for "
            "everything done with them.\n\n"
            "2. Intellectual Property\n"
            "a. The application, its design and its pictures belong to %1 or its licensors.\n"
            "b. The business records you enter remain yours.\n\n"
            "3. Limitation of Liability\n"
            "a. The application is provided as it is, without any warranty that it is free of errors or "
            "fit "
            "for a particular purpose.\n"
            "b. %1 is not liable for any loss of profit, data or business arising from the use of the "
            "application, to the extent the law allows.\n\n"
            "4. User Responsibilities\n"
            "a. You are responsible for the correctness of your invoices, tax figures and filings.\n"
            "b. You must use the application lawfully and not to deceive your customers or the tax "
            "authorities.\n"
            "c. You must keep your own copies of the records you are required by law to keep.\n\n"
            "5. Modification of the Terms\n"
            "These terms may be changed from time to time. Using the application after a change means you "
            "accept the changed terms.\n\n"
            "6. Termination of Access\n"
            "Access to the application may be suspended or ended if these terms are broken.\n\n"
            "7. Governing Law and Jurisdiction\n"
            "These terms are governed by the laws of India. The courts of %2 alone have jurisdiction over "
            "any "
            "dispute arising from them.\n\n"
            "8. Contact\n"
            "For questions about these terms, write to %3.")
            .arg(who.maker, who.jurisdiction, who.contactEmail));
}

TermsAndConditionsPage::TermsAndConditionsPage(QWidget *parent)
    : Page(QStringLiteral("Terms And Conditions"), parent)
{
    setObjectName(QStringLiteral("termsPage"));
    QVBoxLayout *column = legal::scrollingColumn(this, 20);
    QFont f = font();
    f.setPixelSize(15);
    auto *body = legal::paragraph(text(), f, look::grey700, column->parentWidget());
    body->setObjectName(QStringLiteral("termsText"));
    column->addWidget(body);
    column->addStretch(1);
}
