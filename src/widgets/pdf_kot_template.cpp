#include "widgets/pdf_kot_template.h"

#include "widgets/pdf_drawing.h"

#include <QDebug>
#include <QLocale>

using namespace pdfdoc;

namespace {

constexpr qreal margin = 5 * mm;

class Ticket {
public:
    Ticket(Document &doc, PdfKotUI::Roll roll)
        : doc(doc), roll(roll), paper(roll == PdfKotUI::Roll::mm80 ? roll80Width : roll57Width),
          outer(roll == PdfKotUI::Roll::mm80 ? 0 : 10), left(margin + outer),
          right(paper - margin - (roll == PdfKotUI::Roll::mm80 ? 15 : 10))
    {
    }

    qreal layout(const QDateTime &time, const QStringList &headings, const QList<Json> &lines,
                 const QString &tableNo, const User &user)
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        y = margin + outer;
        centred(doc.text(QStringLiteral("KOT"), font(15, true), width(), Qt::AlignHCenter));
        y += 20;
        if (user.businessName)
            centred(doc.text(*user.businessName, font(14, true), width(), Qt::AlignHCenter));
        y += 20;
        centred(doc.text(english.toString(time, QStringLiteral("MMM d, yyyy")) + u'\n'
                             + english.toString(time, QStringLiteral("hh:mm:ss AP")),
                         font(12, true), width(), Qt::AlignHCenter));
        y += 20;
        centred(doc.text(QStringLiteral("Table No: ") + tableNo, font(12), width(), Qt::AlignHCenter));
        y += 10 + 5;

        const TextBlock first = doc.text(headings.value(0), font(12), width() / 2);
        const TextBlock second = doc.text(headings.value(1), font(12), width() / 2);
        doc.draw(first, left, y);
        doc.draw(second, right - second.width(), y);
        y += std::max(first.height(), second.height());
        if (roll == PdfKotUI::Roll::mm80)
            y += 10;

        // One row per line: the name at the left, the quantity under the second heading.
        constexpr qreal padding = 1;
        QList<TextBlock> qtys;
        qreal qtyWidth = 0;
        for (const Json &line : lines) {
            const Json *qty = wire::field(line, "qty");
            qtys << doc.text(qty ? wire::asText(*qty) : QString(), font(12));
            qtyWidth = std::max(qtyWidth, qtys.last().width());
        }
        const qreal nameRoom = std::max<qreal>(20, width() - qtyWidth - 4 * padding);
        for (int i = 0; i < lines.size(); ++i) {
            const Json *name = wire::field(lines[i], "name");
            const TextBlock cell = doc.text(name ? wire::asText(*name) : QString(), font(12), nameRoom);
            doc.draw(cell, left + padding, y + padding);
            doc.draw(qtys[i], right - padding - qtys[i].width(), y + padding);
            y += std::max(cell.height(), qtys[i].height()) + 2 * padding;
        }
        if (lines.size() <= 3)
            y += 30;
        return y + outer + margin;
    }

    qreal pageWidth() const { return paper; }

private:
    qreal width() const { return right - left; }

    void centred(const TextBlock &b)
    {
        doc.draw(b, left + (width() - b.width()) / 2, y);
        y += b.height();
    }

    Document &doc;
    PdfKotUI::Roll roll;
    qreal paper, outer, left, right;
    qreal y = 0;
};

QString generate(PdfKotUI::Roll roll, const QDateTime &time, const QStringList &headings,
                 const QList<Json> &lines, const QString &tableNo, const User &user)
{
    try {
        return saveAndOpen(QStringLiteral("KOT.pdf"),
                           PdfKotUI::render(roll, time, headings, lines, tableNo, user));
    } catch (const DocumentError &e) { // the document could not be drawn or saved: no request is made here
        qWarning().noquote() << "The KOT was not made:" << e.what();
        return {};
    }
}

} // namespace

QByteArray PdfKotUI::render(Roll roll, const QDateTime &time, const QStringList &headings,
                            const QList<Json> &lines, const QString &tableNo, const User &user)
{
    loadFonts();
    Document doc;
    Ticket ticket(doc, roll);
    const qreal height = ticket.layout(time, headings, lines, tableNo, user);
    doc.beginPage(QSizeF(ticket.pageWidth(), height));
    return doc.finish();
}

QString PdfKotUI::generate80mmKot(const QDateTime &time, const QStringList &headings,
                                  const QList<Json> &lines, const QString &tableNo, const User &user)
{
    return generate(Roll::mm80, time, headings, lines, tableNo, user);
}

QString PdfKotUI::generate57mmKot(const QDateTime &time, const QStringList &headings,
                                  const QList<Json> &lines, const QString &tableNo, const User &user)
{
    return generate(Roll::mm57, time, headings, lines, tableNo, user);
}
