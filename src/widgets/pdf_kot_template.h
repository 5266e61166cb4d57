#pragma once
// The kitchen order ticket for thermal receipt printers, on 80 mm or 57 mm paper rolls: the
// shop, date and time, table number and the lines changed since the last print. The page is
// as long as its content.
#include "models/user.h"
#include "models/wire.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class PdfKotUI {
public:
    enum class Roll { mm80, mm57 };

    // Write "KOT.pdf" in the documents folder (replacing the previous ticket) and open it with
    // the desktop's viewer. `headings` are the two column headings; each line is a map with
    // "name" and "qty". Return the file's path, or an empty text when no ticket could be made
    // (the reason goes to the console), in which case no print should be recorded.
    static QString generate80mmKot(const QDateTime &time, const QStringList &headings,
                                   const QList<Json> &lines, const QString &tableNo, const User &user);
    static QString generate57mmKot(const QDateTime &time, const QStringList &headings,
                                   const QList<Json> &lines, const QString &tableNo, const User &user);

    // The PDF bytes of a ticket; throws pdfdoc::DocumentError when it cannot be made.
    static QByteArray render(Roll roll, const QDateTime &time, const QStringList &headings,
                             const QList<Json> &lines, const QString &tableNo, const User &user);
};
