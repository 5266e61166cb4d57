#pragma once
// What every screen test sets up once before its first case: test paths, a throwaway settings folder, the
// application's names, the global services, and short waits where the app waits on a clock of its own.
//
//   VANTREL_TEST_MAIN(TestHome)   // in place of QTEST_MAIN
#include "pages/splash.h"
#include "services/global.h"
#include "test_main.h"
#include "widgets/pauses.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

// The application is named after the test program, as QCoreApplication does from argv[0].
inline void initTestApplication(const QString &application = QCoreApplication::applicationName())
{
    static QTemporaryDir settings;
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel-tests"));
    QCoreApplication::setApplicationName(application);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    registerGlobalServices();
    // A test reads a snack bar while it shows and waits for the one queued behind it; a case that reads one
    // long after the fact sets a longer duration itself.
    SnackBarHost::setDisplayDuration(std::chrono::milliseconds(1000));
    // The splash gives way as soon as it has checked the session; the case about its wait sets the shipped one.
    SplashScreen::setDelay(std::chrono::milliseconds(0));
    // Search fields ask soon after the last keystroke, and a press is held long enough sooner; the cases
    // still type and press as a user does, only without sitting through the shipped lengths.
    setTypingPauseForTests(std::chrono::milliseconds(10));
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(100);
}

#define VANTREL_TEST_MAIN(TestObject)                                                                        \
    VANTREL_MAIN_WITH(QApplication, app.setAttribute(Qt::AA_Use96Dpi, true);                                 \
                      initTestApplication(), TestObject)
