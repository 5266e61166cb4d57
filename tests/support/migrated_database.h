#pragma once
// A fresh shop database for a test's server, copied from an empty one the server migrated once in this
// process: migrating a new file commits every step to disk and costs more than the rest of a fixture.
#include "server.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

inline const QString &migratedDatabase()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("migrated.sqlite"));
        vserver::Config config;
        config.database = file.toStdString();
        config.host = "127.0.0.1";
        config.port = 0;
        config.log = [](const std::string &) {};
        config.fullSync = false;
        vserver::Server(config).start(); // stopped and closed again at the end of the line
        return file;
    }();
    return path;
}

// Writes a migrated, empty database to `to`; throws when it cannot.
inline void copyMigratedDatabase(const QString &to)
{
    const QString from = migratedDatabase();
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy the migrated database");
    // A journal the last connection left behind belongs with the file.
    const QString journal = from + QStringLiteral("-wal");
    if (QFile::exists(journal) && !QFile::copy(journal, to + QStringLiteral("-wal")))
        throw std::runtime_error("cannot copy the migrated database's journal");
}
