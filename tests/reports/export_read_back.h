#pragma once
// What the export tests share: the desktop's file opener replaced by a recorder, and a workbook read back by an
// independent reader (openpyxl, through read_xlsx.py).
#include "models/wire.h"
#include "pages/report_table.h"
#include "platform/file_opener.h"
#include "widgets/app_bar_button.h"

#include <QList>
#include <QMenu>
#include <QProcess>
#include <QStringList>

#include <QtTest>

#include <stdexcept>

class RecordingOpener : public platform::FileOpener {
public:
    bool open(const QString &path) override
    {
        opened << path;
        return true;
    }
    QStringList opened;
};

// The first sheet as openpyxl reads it: each cell's text, or no value for an empty cell, and its type.
struct ReadBack {
    int sheets = 0;
    QList<QStringList> rows;
    QList<QStringList> types;
};

inline ReadBack readBack(const QString &path)
{
    QProcess reader;
    // the Debian interpreter, which has the Debian openpyxl
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READ_XLSX), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        throw std::runtime_error("the reader failed: " + reader.readAllStandardError().toStdString());
    const Json doc = Json::parse(reader.readAllStandardOutput().toStdString());
    ReadBack out;
    out.sheets = doc["sheets"].get<int>();
    for (const Json &row : doc["rows"]) {
        QStringList texts, types;
        for (const Json &cell : row) {
            texts << (cell.is_null() ? QString() : QString::fromStdString(cell["v"].get<std::string>()));
            types << (cell.is_null() ? QString() : QString::fromStdString(cell["t"].get<std::string>()));
        }
        out.rows << texts;
        out.types << types;
    }
    return out;
}

// "Share" picked from the table's app-bar menu with the mouse; answers the path handed to the desktop.
inline QString shareThroughMenu(ReportTable *table, const RecordingOpener &opener)
{
    const auto before = opener.opened.size();
    QTest::mouseClick(table->menuButton(), Qt::LeftButton);
    QMenu *menu = table->menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return QString();
    QAction *entry = menu->actions().last();
    if (entry->text() != QLatin1String("Share"))
        return QString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    return opener.opened.size() > before ? opener.opened.last() : QString();
}
