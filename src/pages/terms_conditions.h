#pragma once
// The terms of service of the product, as one scrolling text.
#include "widgets/page.h"

class TermsAndConditionsPage : public Page {
    Q_OBJECT
public:
    explicit TermsAndConditionsPage(QWidget *parent = nullptr);

    static QString text();
};
