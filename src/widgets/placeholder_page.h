#pragma once
// Stands in for a screen that is not built yet: titled with the screen's name, keeping its route argument.
#include "widgets/page.h"

#include <any>

class PlaceholderPage : public Page {
    Q_OBJECT
public:
    PlaceholderPage(const QString &screenName, std::any argument, QWidget *parent = nullptr);

    const std::any &argument() const { return m_argument; }

private:
    std::any m_argument;
};
