#pragma once
// What every screen test sets up once before its first case: test paths, a throwaway settings folder, the
// application's names and the global services.
#include "services/global.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

inline void initTestApplication(const char *application)
{
    static QTemporaryDir settings;
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel-tests"));
    QCoreApplication::setApplicationName(QString::fromLatin1(application));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    registerGlobalServices();
}
