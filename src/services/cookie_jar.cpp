#include "services/cookie_jar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kMaxFileSize = 1024 * 1024;
const QString kFileName = QStringLiteral("cookies");

// The folder must be ours alone: created 0700 or, when it exists, a real directory owned by us.
bool makePrivateDirectory(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
#else
    return QDir().mkpath(path);
#endif
}

QString testFolderToRemove;

void removeTestFolder()
{
    if (!testFolderToRemove.isEmpty())
        QDir(testFolderToRemove).removeRecursively();
}

} // namespace

PersistentCookieJar::PersistentCookieJar(const QString &directory, QObject *parent)
    : QNetworkCookieJar(parent), m_directory(directory)
{
    m_persistent = makePrivateDirectory(m_directory);
    if (!m_persistent)
        qWarning().noquote() << "cookie store: the folder" << m_directory
                             << "is not private; the session will not be kept";
    reload();
}

QString PersistentCookieJar::defaultDirectory()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString name = QCoreApplication::applicationName() + QStringLiteral("-session");
#ifdef Q_OS_UNIX
    name += u'-' + QString::number(::getuid());
#endif
    if (!QStandardPaths::isTestModeEnabled())
        return temp + u'/' + name;
    const QString path = temp + u'/' + name + QStringLiteral("-test-")
                         + QString::number(QCoreApplication::applicationPid());
    if (testFolderToRemove.isEmpty()) {
        testFolderToRemove = path;
        qAddPostRoutine(removeTestFolder);
    }
    return path;
}

QString PersistentCookieJar::filePath() const { return m_directory + u'/' + kFileName; }

bool PersistentCookieJar::hasCookieFor(const QUrl &url) const { return !cookiesForUrl(url).isEmpty(); }

void PersistentCookieJar::reload()
{
    QList<QNetworkCookie> loaded;
    QFile file(filePath());
    if (m_persistent && file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileSize) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(line)) {
                if (cookie.isSessionCookie() || cookie.expirationDate() > now)
                    loaded.append(cookie);
            }
        }
    }
    setAllCookies(loaded);
}

void PersistentCookieJar::deleteAll()
{
    setAllCookies({});
    save();
}

bool PersistentCookieJar::insertCookie(const QNetworkCookie &cookie)
{
    const bool changed = QNetworkCookieJar::insertCookie(cookie);
    if (changed)
        save();
    return changed;
}

bool PersistentCookieJar::updateCookie(const QNetworkCookie &cookie)
{
    const bool changed = QNetworkCookieJar::updateCookie(cookie);
    if (changed)
        save();
    return changed;
}

bool PersistentCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool changed = QNetworkCookieJar::deleteCookie(cookie);
    if (changed)
        save();
    return changed;
}

void PersistentCookieJar::save()
{
    if (!m_persistent)
        return;
    QByteArray data;
    for (const QNetworkCookie &cookie : allCookies())
        data += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    QSaveFile file(filePath());
    bool ok = file.open(QIODevice::WriteOnly);
    // QSaveFile gives a new file the default mode; the store is for the owner only.
    ok = ok && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && file.write(data) == data.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        qWarning().noquote() << "cookie store: could not write" << filePath();
}

void CookieManager::onRequest(QNetworkRequest &request)
{
    if (!m_jar)
        return;
    const QList<QNetworkCookie> cookies = m_jar->cookiesForUrl(request.url());
    if (!cookies.isEmpty())
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
}

void CookieManager::onReplyHeaders(const QUrl &url, const QNetworkReply &reply)
{
    if (!m_jar)
        return;
    const auto cookies = reply.header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    if (!cookies.isEmpty())
        m_jar->setCookiesFromUrl(cookies, url);
}
