#include "real_server.h"

#include "await_task.h"
#include "migrated_database.h"

#include "server.h"
#include "services/api_v1.h"
#include "services/auth.h"
#include "services/cookie_jar.h"

#include <QRandomGenerator>

#include <stdexcept>

QString RealServer::randomPassword()
{
    QByteArray bytes(12, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 3);
    return QStringLiteral("pw-") + QString::fromLatin1(bytes.toHex());
}

RealServer::RealServer() : RealServer(Account{}) {}

RealServer::RealServer(Account account) : m_account(std::move(account))
{
    if (!m_dir.isValid())
        throw std::runtime_error("RealServer: no temporary folder");
    // Argon2id at its lowest cost: the fixture signs in many times, and it keeps the tests quick.
    vserver::useLightHashingForTests();
    copyMigratedDatabase(databasePath());
    vserver::Config config;
    config.database = databasePath().toStdString();
    config.host = "127.0.0.1";
    config.port = 0;
    // A throwaway database need not outlive a power cut: commits skip the wait for the disk.
    config.fullSync = false;
    m_server = std::make_unique<vserver::Server>(config);
    addAccount(m_account);
    m_port = m_server->start();
    m_proxy.setUpstream(serverOrigin());
    ApiV1Service::setBackendOrigin(origin());
}

RealServer::~RealServer()
{
    if (m_server)
        m_server->stop();
}

QUrl RealServer::serverOrigin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

QStringList RealServer::apiLines() const
{
    QStringList out;
    for (QString line : m_proxy.lines())
        out << line.replace(QLatin1String(" /api/v1/"), QLatin1String(" /"));
    return out;
}

QStringList RealServer::linesWithoutSession() const
{
    QStringList out;
    for (const QString &l : m_proxy.lines())
        if (!l.endsWith(QLatin1String(" /api/v1/me")) && !l.endsWith(QLatin1String(" /api/v1/get-token")))
            out << l;
    return out;
}

QString RealServer::databasePath() const { return m_dir.filePath(QStringLiteral("vantrel.sqlite")); }

QString RealServer::addAccount(Account &account)
{
    if (account.password.isEmpty())
        account.password = randomPassword();
    vserver::AccountDetails details;
    details.email = account.email.toStdString();
    details.password = account.password.toStdString();
    details.businessName = account.businessName.toStdString();
    details.address = account.address.toStdString();
    details.gstin = account.gstin.toStdString();
    details.dlNumber = account.dlNumber.toStdString();
    details.taxFile = account.taxFile.toStdString();
    if (account.phone)
        details.phone = static_cast<long long>(*account.phone);
    return QString::fromStdString(vserver::createAccount(databasePath().toStdString(), details));
}

User RealServer::signIn()
{
    awaitTask(ApiV1Service::initCookiesManager());
    const Outcome<std::optional<User>> user = awaitTask(
        AuthService::shared().signInRequest(m_account.email, m_account.password));
    if (!user || !*user)
        throw std::runtime_error("RealServer: the sign-in was refused");
    return **user;
}

void RealServer::signOutLocally()
{
    awaitTask(ApiV1Service::initCookiesManager());
    ApiV1Service::cookieJar()->deleteAll();
}

QByteArray RealServer::token() const
{
    const auto cookies = ApiV1Service::cookieJar()->cookiesForUrl(origin());
    for (const QNetworkCookie &c : cookies) {
        if (c.name() == AuthService::cookieName.toUtf8())
            return c.value();
    }
    return {};
}
