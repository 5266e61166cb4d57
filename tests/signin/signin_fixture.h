#pragma once
// What the sign-in and PIN tests share: the screen fixture's navigator whose routes are the real ones (other names
// give a plain page, so no stray splash screen starts a version check), the snack bar's text and colour, and a URL
// opener that only records.
#include "screen_fixture.h"

#include "app/routes.h"
#include "platform/url_opener.h"
#include "widgets/page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <any>
#include <memory>

inline std::unique_ptr<Navigator> mountNavigator(const QStringList &realRoutes)
{
    return ScreenFixture::mount(
        [realRoutes](const QString &name, const std::any &argument) -> std::unique_ptr<QWidget> {
            if (realRoutes.contains(name))
                return buildRoute(name, argument);
            return std::make_unique<Page>(name);
        },
        {1280, 800});
}

inline QString snackText(Navigator *navigator) { return ScreenFixture::snackOf(navigator); }

inline QColor snackColor(Navigator *navigator)
{
    auto *bar = navigator->findChild<QWidget *>(QStringLiteral("snackBar"));
    return bar ? bar->palette().color(QPalette::Window) : QColor();
}

// Types into a line edit the way a keyboard does, one key at a time.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class RecordingUrlOpener : public platform::UrlOpener {
public:
    bool openable = true;
    QList<QUrl> opened;
    bool canOpen(const QUrl &) override { return openable; }
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};
