#pragma once
// The privacy policy of the product: an introduction, eight numbered sections and a contact line.
#include "widgets/custom_button.h"
#include "widgets/page.h"

#include <QList>

class PrivacyPolicyPage : public Page {
    Q_OBJECT
public:
    // The style of the section headings.
    explicit PrivacyPolicyPage(TextStyle headingStyle, QWidget *parent = nullptr);

    struct Section {
        QString heading;
        QString text;
    };
    // The sections as the page shows them, for the page and its readers.
    static QList<Section> sections();
    static QString introduction();
    static QString closing();
};
