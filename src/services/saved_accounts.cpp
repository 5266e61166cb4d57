#include "services/saved_accounts.h"

#include "models/wire.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <stdexcept>

namespace {

// The secret service refused or is missing; what() gives its reason, never a secret.
class KeychainError : public std::runtime_error {
public:
    explicit KeychainError(const QString &reason)
        : std::runtime_error(QStringLiteral("the secret service failed: %1").arg(reason).toStdString())
    {
    }
};

struct LaterDeleter {
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};

template <class JobType> std::unique_ptr<JobType, LaterDeleter> makeJob(const QString &key)
{
    std::unique_ptr<JobType, LaterDeleter> job(new JobType(SavedAccounts::service));
    job->setAutoDelete(false);
    // Never a plain-text copy in settings when the secret service is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// The job reports through a queued call, so the signal is awaited before it can fire.
[[nodiscard]] QCoro::Task<> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void raise(const QKeychain::Job &job) { throw KeychainError(job.errorString()); }

[[nodiscard]] QCoro::Task<std::optional<QString>> readEntry(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        raise(*job);
    co_return job->textData();
}

[[nodiscard]] QCoro::Task<> writeEntry(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        raise(*job);
}

QList<QString> parseIndex(const QString &text)
{
    QList<QString> emails;
    const std::string bytes = text.toStdString();
    const Json parsed = Json::parse(bytes, nullptr, false);
    if (!parsed.is_array()) {
        qWarning().noquote() << "The list of saved accounts is unreadable; it starts again.";
        return emails;
    }
    for (const Json &entry : parsed)
        if (entry.is_string()) {
            const QString email = QString::fromStdString(entry.get<std::string>());
            if (email.contains(u'@') && !emails.contains(email))
                emails.append(email);
        }
    return emails;
}

QString writeIndex(const QList<QString> &emails)
{
    Json array = Json::array();
    for (const QString &email : emails)
        array.push_back(email.toStdString());
    return QString::fromStdString(array.dump());
}

// One save at a time: each reads the index, adds its address and writes it back.
class Turn {
public:
    struct Awaiter {
        Turn &turn;
        bool await_ready()
        {
            if (turn.m_busy)
                return false;
            turn.m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { turn.m_waiting.push_back(handle); }
        void await_resume() {}
    };
    Awaiter enter() { return Awaiter{*this}; }
    // The next waiter takes over the turn from the event loop, never inside the leaving one's frame.
    void leave()
    {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

private:
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

Turn &saveTurn()
{
    static Turn turn;
    return turn;
}

struct Leave {
    Turn &turn;
    ~Leave() { turn.leave(); }
};

[[nodiscard]] QCoro::Task<> saveAccount(QString email, QString password)
{
    // Only an address can be an account key; anything else could clash with the index entry.
    if (!email.contains(u'@')) {
        qInfo().noquote() << "The account is not saved: its e-mail holds no \"@\".";
        co_return;
    }
    co_await saveTurn().enter();
    Leave leave{saveTurn()};
    // The secret first: an address in the index always has its password behind it.
    co_await writeEntry(email, password);
    const std::optional<QString> stored = co_await readEntry(SavedAccounts::indexKey);
    QList<QString> index = stored ? parseIndex(*stored) : QList<QString>{};
    if (!index.contains(email)) {
        index.append(email);
        co_await writeEntry(SavedAccounts::indexKey, writeIndex(index));
    }
}

[[nodiscard]] QCoro::Task<QList<QString>> readEmails()
{
    const std::optional<QString> stored = co_await readEntry(SavedAccounts::indexKey);
    co_return stored ? parseIndex(*stored) : QList<QString>{};
}

[[nodiscard]] QCoro::Task<QList<SavedAccount>> readAccounts()
{
    QList<SavedAccount> result;
    const QList<QString> index = co_await readEmails();
    for (const QString &email : index) {
        const std::optional<QString> secret = co_await readEntry(email);
        if (secret)
            result.append(SavedAccount{email, *secret});
    }
    co_return result;
}

[[nodiscard]] QCoro::Task<std::optional<QString>> readPassword(QString email)
{
    if (!email.contains(u'@'))
        co_return std::nullopt;
    co_return co_await readEntry(email);
}

} // namespace

const SavedAccounts &SavedAccounts::shared()
{
    static const SavedAccounts instance;
    return instance;
}

QCoro::Task<Done> SavedAccounts::save(QString email, QString password) const
{
    co_return co_await attempt(saveAccount(std::move(email), std::move(password)), "Saving the account");
}

QCoro::Task<Outcome<QList<QString>>> SavedAccounts::emails() const
{
    co_return co_await attempt(readEmails(), "Reading the saved e-mail addresses");
}

QCoro::Task<Outcome<QList<SavedAccount>>> SavedAccounts::accounts() const
{
    co_return co_await attempt(readAccounts(), "Reading the saved accounts");
}

QCoro::Task<Outcome<std::optional<QString>>> SavedAccounts::password(QString email) const
{
    co_return co_await attempt(readPassword(std::move(email)), "Reading a saved password");
}
