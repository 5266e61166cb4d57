#pragma once
// The report table's app-bar menu driven with the mouse, as the report tests share it.
#include "pages/report_table.h"
#include "widgets/app_bar_button.h"

#include <QMenu>
#include <QtTest>

// Opens the menu and clicks the entry of that label; false when the menu or the entry does not show.
[[nodiscard]] inline bool pickMenuEntry(ReportTable *table, const QString &label)
{
    QTest::mouseClick(table->menuButton(), Qt::LeftButton);
    QMenu *menu = table->menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    for (QAction *action : menu->actions())
        if (action->text() == label) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
        }
    return false;
}
