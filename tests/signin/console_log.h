#pragma once
// Collects the console lines (qDebug, qInfo, qWarning) of a test while passing them on to the usual output.
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class ConsoleLog {
public:
    static void install()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        previous() = qInstallMessageHandler(&ConsoleLog::handle);
    }
    static void clear()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
    }
    static QStringList all()
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    static bool contains(const QString &part)
    {
        QMutexLocker lock(&mutex());
        for (const QString &line : lines())
            if (line.contains(part))
                return true;
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&mutex());
            lines().append(message);
        }
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList &lines()
    {
        static QStringList list;
        return list;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
};
