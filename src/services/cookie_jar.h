#pragma once
// The persistent cookie store of the session, and the client stage that uses it.
//
// The store lives in a private folder (0700, owned by the user, not a link) under the temporary folder,
// in one file (0600) that is replaced atomically on every change. Session cookies (no expiry) are kept
// across restarts, so a session lasts until signing out. Cookie values are never logged.
#include "services/api_v1.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>

class PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    // Loads what the folder holds. When the folder cannot be made private the store still works for
    // the run but writes nothing.
    explicit PersistentCookieJar(const QString &directory, QObject *parent = nullptr);

    // <temporary folder>/<application name>-session-<user id>; a test run gets a folder of its own
    // (process id appended) that is removed when the application object goes.
    static QString defaultDirectory();

    QString directory() const { return m_directory; }
    QString filePath() const;
    bool isPersistent() const { return m_persistent; }

    bool hasCookieFor(const QUrl &url) const;
    QList<QNetworkCookie> cookies() const { return allCookies(); }
    // Deletes every cookie of every host.
    void deleteAll();
    // Reads the file again, dropping what is in memory (another handle may have written it).
    void reload();

    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

private:
    void save();

    QString m_directory;
    bool m_persistent = false;
};

// Attaches the store's cookies that match each request's address and saves the cookies a reply sets.
class CookieManager : public Interceptor {
public:
    explicit CookieManager(PersistentCookieJar *jar) : m_jar(jar) {}
    void onRequest(QNetworkRequest &request) override;
    void onReplyHeaders(const QUrl &url, const QNetworkReply &reply) override;

private:
    QPointer<PersistentCookieJar> m_jar;
};
