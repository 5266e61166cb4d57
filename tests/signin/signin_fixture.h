#pragma once
// What the sign-in and PIN tests share: a mounted navigator whose routes are the real ones (other names give a
// plain page, so no stray splash screen starts a version check), the snack bar's text and colour, and a URL
// opener that only records.
#include "app/navigator.h"
#include "app/routes.h"
#include "platform/url_opener.h"
#include "services/global.h"
#include "widgets/page.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <any>
#include <memory>

// Starts a push (or dialog) and keeps what its completion delivers.
struct RouteOutcome {
    bool done = false;
    std::any value;
};

inline QCoro::Task<> recordOutcome(QCoro::Task<std::any> task, std::shared_ptr<RouteOutcome> outcome)
{
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

inline std::shared_ptr<RouteOutcome> track(QCoro::Task<std::any> task)
{
    auto outcome = std::make_shared<RouteOutcome>();
    auto running = recordOutcome(std::move(task), outcome);
    Q_UNUSED(running);
    return outcome;
}

inline std::unique_ptr<Navigator> mountNavigator(const QStringList &realRoutes)
{
    auto navigator = std::make_unique<Navigator>();
    navigator->setRouteFactory(
        [realRoutes](const QString &name, const std::any &argument) -> std::unique_ptr<QWidget> {
            if (realRoutes.contains(name))
                return buildRoute(name, argument);
            return std::make_unique<Page>(name);
        });
    navigator->resize(1280, 800);
    navigator->show();
    globalServices().navigatorKey->current = navigator.get();
    return navigator;
}

inline QString snackText(Navigator *navigator)
{
    auto *host = navigator->findChild<SnackBarHost *>();
    return host ? host->currentText() : QString();
}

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
