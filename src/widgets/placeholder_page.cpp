#include "widgets/placeholder_page.h"
#include "widgets/look.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &screenName, std::any argument, QWidget *parent)
    : Page(screenName, parent), m_argument(std::move(argument))
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(24, 24, 24, 24);

    auto *name = new QLabel(screenName, body());
    name->setObjectName(QStringLiteral("placeholderName"));
    name->setAlignment(Qt::AlignCenter);
    QFont nameFont = name->font();
    nameFont.setPixelSize(24);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);

    auto *note = new QLabel(QStringLiteral("This screen is not available yet."), body());
    note->setObjectName(QStringLiteral("placeholderText"));
    note->setAlignment(Qt::AlignCenter);
    QFont noteFont = note->font();
    noteFont.setPixelSize(16);
    note->setFont(noteFont);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, look::ink(0x8A));
    note->setPalette(notePalette);

    // Equal stretches of 1 above and below split the spare height evenly, so the name and note sit
    // centred as one block with 8 px between them.
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addSpacing(8);
    layout->addWidget(note);
    layout->addStretch(1);
}
