/*
 * Builds the privacy policy screen from three static text sources. introduction and closing fill
 * in the publisher name and the contact address, both read through LegalDetails::fromSettings.
 * sections returns the eight numbered heading and text pairs. The constructor lays these out in
 * that order in a scrolling column from legal::scrollingColumn, styling every body paragraph alike
 * and every heading from the TextStyle it is given. Because the text functions are static, other
 * code can read the policy without building the page.
 */
#include "pages/privacy_policy.h"

#include "pages/legal_details.h"

#include <QLabel>
#include <QVBoxLayout>

// Settings are read on each call, so a changed publisher name appears the next time the text is
// built. Both %1 markers get the same name, because QString::arg fills every occurrence of the
// lowest-numbered marker.
QString PrivacyPolicyPage::introduction()
{
    const LegalDetails who = LegalDetails::fromSettings();
    return legal::asSentences(
        QStringLiteral("This policy explains what Vantrel (\"the application\"), the billing and "
                       "point-of-sale application "
                       "published by %1, does with the information of the shops that use it. %1 is "
                       "responsible for that "
                       "information. By using the application you agree to this policy.")
            .arg(who.maker));
}

// The list order is the order on screen. The numbers are part of the heading text, so adding or
// moving a section means renumbering the headings by hand.
QList<PrivacyPolicyPage::Section> PrivacyPolicyPage::sections()
{
    return {
        {QStringLiteral("1. Information We Collect"),
         QStringLiteral(
             "Email address: the address you sign in with, used to identify your shop's account and to keep "
             "the "
             "accounts you choose to switch between.\n"
             "Phone number: the shop's number, printed on invoices, and the numbers of your customers and "
             "suppliers, used for their credit ledgers and the WhatsApp messages you send them.\n"
             "Location: the shop's address, printed on invoices, and the delivery addresses that consumers "
             "give "
             "with their online orders, used to deliver those orders.\n"
             "Files and images on your device: the product pictures you choose, and the invoices, kitchen "
             "tickets "
             "and reports the application writes to your documents folder so that you can open, print or "
             "share "
             "them.")},
        {QStringLiteral("2. How We Use Your Information"),
         QStringLiteral("• To sign you in and keep your session.\n"
                        "• To record your sales, purchases, estimates, returns, expenses and stock.\n"
                        "• To print and share invoices, kitchen tickets and reports at your request.\n"
                        "• To keep the credit ledgers of your customers and suppliers.\n"
                        "• To show, accept and reject the online orders placed with your shop.")},
        {QStringLiteral("3. Data Sharing"),
         QStringLiteral(
             "Your information is not sold or passed on. It is shared only with your consent, such as "
             "when you send an invoice or a reminder yourself, or where the law requires it.")},
        {QStringLiteral("4. Data Security"),
         QStringLiteral(
             "Passwords and PINs are stored only as one-way hashes, sessions travel over encrypted "
             "connections when the server is not on your own machine, and saved accounts are kept in "
             "your desktop's secret service. No method of storage is perfectly safe, so keep your "
             "device and your passwords protected.")},
        {QStringLiteral("5. Data Retention"),
         QStringLiteral(
             "Your business records are kept for as long as your shop's account exists, so that your "
             "reports and ledgers stay complete. Documents written to your device stay there until "
             "you delete them.")},
        {QStringLiteral("6. Your Rights"),
         QStringLiteral(
             "You may ask to see the information held about your shop, to have it corrected, and to "
             "have it deleted, by writing to the contact address below.")},
        {QStringLiteral("7. California Residents"),
         QStringLiteral("The application is made for shops that bill under Indian GST and is not directed at "
                        "residents of California. It offers no rights particular to the California Consumer "
                        "Privacy Act.")},
        {QStringLiteral("8. Changes to This Policy"),
         QStringLiteral(
             "This policy may change as the application changes. The current version is always the one "
             "shown here; using the application after a change means you accept it.")},
    };
}

// Like introduction, reads the contact address anew on each call.
QString PrivacyPolicyPage::closing()
{
    return QStringLiteral("If you have questions about this policy, write to %1.")
        .arg(LegalDetails::fromSettings().contactEmail);
}

PrivacyPolicyPage::PrivacyPolicyPage(TextStyle headingStyle, QWidget *parent)
    : Page(QStringLiteral("Privacy Policy"), parent)
{
    setObjectName(QStringLiteral("privacyPolicyPage"));
    // The returned layout belongs to a widget inside the scroll area; that widget becomes the
    // parent of every paragraph added below.
    QVBoxLayout *column = legal::scrollingColumn(this, 20);
    QWidget *content = column->parentWidget();
    QFont text = font();
    text.setPixelSize(15);
    QFont heading = text;
    // Any field the style leaves unset falls back: 17 px for size, bold for weight, black for
    // colour.
    heading.setPixelSize(int(headingStyle.fontSize.value_or(17)));
    heading.setWeight(headingStyle.fontWeight.value_or(QFont::Bold));
    const QColor headingColor = headingStyle.color.value_or(Qt::black);

    column->addWidget(legal::paragraph(introduction(), text, Qt::black, content));
    // The spacings set the page's rhythm: 50 px after the introduction, 20 px between sections, 6
    // px between a heading and its text, and 20 px before the contact line.
    column->addSpacing(50);
    const QList<Section> all = sections();
    for (int i = 0; i < all.size(); ++i) {
        if (i > 0)
            column->addSpacing(20);
        auto *h = legal::paragraph(all[i].heading, heading, headingColor, content);
        // All headings share this name, so they can be collected together with findChildren.
        h->setObjectName(QStringLiteral("policyHeading"));
        column->addWidget(h);
        column->addSpacing(6);
        column->addWidget(legal::paragraph(all[i].text, text, Qt::black, content));
    }
    column->addSpacing(20);
    auto *contact = legal::paragraph(closing(), text, Qt::black, content);
    // Named so the contact line can be found apart from the body paragraphs.
    contact->setObjectName(QStringLiteral("policyContact"));
    column->addWidget(contact);
    // The final stretch keeps the text packed at the top when it is shorter than the view.
    column->addStretch(1);
}
