/*
 * Reads the three legal details from the application settings and builds the parts the legal pages
 * share: a scrolling column under a centred title, sentence-case conversion of filled-in text, and
 * wrapped, selectable paragraph labels. scrollingColumn installs the layout on the page body, so a
 * page calls it once, before adding anything else to the body.
 */
#include "pages/legal_details.h"

#include "widgets/look.h"
#include "widgets/page.h"

#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

LegalDetails LegalDetails::fromSettings()
{
    const QSettings settings;
    // A key that is missing or holds only whitespace counts as unset and yields the given text; a
    // set value is trimmed, so "  Acme  " is returned as "Acme".
    auto read = [&settings](const QString &key, const char *standIn) {
        const QString value = settings.value(key).toString().trimmed();
        return value.isEmpty() ? QString::fromUtf8(standIn) : value;
    };
    return LegalDetails{
        read(makerKey, "the publisher of this copy of Vantrel"),
        read(contactEmailKey, "the contact address given by whoever supplied this copy of Vantrel"),
        read(jurisdictionKey, "the place named by the publisher of this copy"),
    };
}

namespace legal {

QVBoxLayout *scrollingColumn(Page *page, int margin)
{
    page->centreTitle();
    // The body must not have a layout yet; the scroll area fills it with no margin of its own.
    auto *outer = new QVBoxLayout(page->body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page->body());
    scroll->setObjectName(QStringLiteral("legalScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and never scrolls sideways, so word-wrapped
    // paragraphs break at the visible width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("legalContent"));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    return column;
}

QString asSentences(QString text)
{
    bool sentenceStart = true; // at the text's start, or after a full stop and a blank
    // Trace "a plan. (see it)! ok": 'a' becomes 'A'; ". " re-arms the flag, the blank and '(' keep
    // it, and 's' becomes 'S'; ")" clears it, "! " re-arms it, and 'o' becomes 'O'. A '.' that is
    // followed by a digit, as in "3.5", does not start a sentence.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (sentenceStart && c.isLetter()) {
            text[i] = c.toUpper();
            sentenceStart = false;
        } else if (c == u'.' || c == u'?' || c == u'!') {
            sentenceStart = i + 1 < text.size() && text[i + 1] == u' ';
        } else if (c != u' ' && c != u'"' && c != u'(') {
            sentenceStart = false;
        }
    }
    return text;
}

QLabel *paragraph(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = look::textLabel(text, font, color, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace legal
