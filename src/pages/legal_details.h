#pragma once
// Who stands behind this copy of the product, as the legal pages name them: settings that a shop redistributing
// the product fills in ("legal/maker", "legal/contactEmail", "legal/jurisdiction"). Nothing is made up when they
// are empty: the texts then say who to ask instead.
#include <QColor>
#include <QFont>
#include <QString>

class Page;
class QLabel;
class QVBoxLayout;
class QWidget;

struct LegalDetails {
    QString maker;
    QString contactEmail;
    QString jurisdiction;

    static inline const QString makerKey = QStringLiteral("legal/maker");
    static inline const QString contactEmailKey = QStringLiteral("legal/contactEmail");
    static inline const QString jurisdictionKey = QStringLiteral("legal/jurisdiction");

    // From the settings, with plain stand-ins for the values not set.
    static LegalDetails fromSettings();
};

namespace legal {

// A centred title, and the body as a scrolling column with the given margin; returns the column.
QVBoxLayout *scrollingColumn(Page *page, int margin);
// The filled-in text with each sentence starting in upper case: a stand-in (or a setting) that begins a
// sentence is written as the sentence's first word. A line's first letter ("a. " of a point) is kept.
QString asSentences(QString text);
// A wrapped, left-aligned, selectable paragraph.
QLabel *paragraph(const QString &text, const QFont &font, const QColor &color, QWidget *parent);

} // namespace legal
