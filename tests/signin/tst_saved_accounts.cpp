/*
 * Tests SavedAccounts against the system keyring through QtKeychain. Each account's password sits
 * under its e-mail as key, and a separate index entry under SavedAccounts::indexKey lists the
 * saved e-mails in order. initTestCase waits until the secret service answers. init then deletes
 * every listed e-mail and the index, so each test starts with no accounts. The tests cover the
 * order of accounts, saves started together, which keys enter the index, accounts whose secret
 * went missing, and that QSettings holds no address or password.
 */
#include "await_task.h"
#include "keyring_ready.h"
#include "services/saved_accounts.h"
#include "test_main.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

// Deletes one keychain entry under SavedAccounts::service and waits for the job's finished signal.
// The job's error is not read, so forgetting a key that is absent still completes.
QCoro::Task<> forget(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(SavedAccounts::service);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Keeps the accounts' order, so order checks can compare plain e-mail lists.
QList<QString> emailsOf(const QList<SavedAccount> &accounts)
{
    QList<QString> emails;
    for (const SavedAccount &a : accounts)
        emails << a.email;
    return emails;
}

} // namespace

class TestSavedAccounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the QSettings and other standard-path files written here apart from the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        // Retries for up to 15000 ms, since the secret service may still be starting when the run
        // begins.
        QTRY_VERIFY_WITH_TIMEOUT(secretServiceAnswers(), 15000);
    }

    void init()
    {
        // The index is read before it is forgotten, because it is the only list of which
        // per-account entries to delete.
        const QList<QString> saved = *awaitTask(SavedAccounts::shared().emails());
        for (const QString &email : saved)
            awaitTask(forget(email));
        awaitTask(forget(SavedAccounts::indexKey));
    }

    void accountsComeBackInTheOrderFirstSaved()
    {
        QVERIFY(awaitTask(
            SavedAccounts::shared().save(QStringLiteral("b@shop.in"), QStringLiteral("bee secret"))));
        QVERIFY(awaitTask(
            SavedAccounts::shared().save(QStringLiteral("a@shop.in"), QStringLiteral("ay secret"))));
        // Saving again replaces the password and keeps the place.
        QVERIFY(awaitTask(
            SavedAccounts::shared().save(QStringLiteral("b@shop.in"), QStringLiteral("new bee secret"))));

        const QList<SavedAccount> accounts = *awaitTask(SavedAccounts::shared().accounts());
        QCOMPARE(emailsOf(accounts), (QList<QString>{"b@shop.in", "a@shop.in"}));
        QCOMPARE(accounts[0].password, QStringLiteral("new bee secret"));
        QCOMPARE(accounts[1].password, QStringLiteral("ay secret"));
        QCOMPARE(*awaitTask(SavedAccounts::shared().password(QStringLiteral("a@shop.in"))),
                 std::optional<QString>(QStringLiteral("ay secret")));
        QCOMPARE(*awaitTask(SavedAccounts::shared().password(QStringLiteral("nobody@shop.in"))),
                 std::nullopt);
        // The e-mail is the key exactly as typed: another spelling is another account.
        QCOMPARE(*awaitTask(SavedAccounts::shared().password(QStringLiteral("A@shop.in"))), std::nullopt);
    }

    void savesStartedTogetherAllReachTheIndex()
    {
        // Not awaited one by one, as sign-ins in quick succession leave them.
        auto first = SavedAccounts::shared().save(QStringLiteral("one@shop.in"), QStringLiteral("1"));
        auto second = SavedAccounts::shared().save(QStringLiteral("two@shop.in"), QStringLiteral("2"));
        auto third = SavedAccounts::shared().save(QStringLiteral("three@shop.in"), QStringLiteral("3"));
        // All three saves are started before any is awaited. The index must still list every
        // e-mail, in the order the saves began.
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(second)));
        QVERIFY(awaitTask(std::move(third)));
        QCOMPARE(*awaitTask(SavedAccounts::shared().emails()),
                 (QList<QString>{"one@shop.in", "two@shop.in", "three@shop.in"}));
    }

    void theIndexKeepsOnlyAddresses()
    {
        // The index key has no '@', so it can never be taken for an account.
        QVERIFY(!SavedAccounts::indexKey.contains(u'@'));
        // Something that is no address never becomes a key.
        QVERIFY(awaitTask(
            SavedAccounts::shared().save(SavedAccounts::indexKey, QStringLiteral("not an account"))));
        QVERIFY(
            awaitTask(SavedAccounts::shared().save(QStringLiteral("real@shop.in"), QStringLiteral("pw"))));
        QCOMPARE(*awaitTask(SavedAccounts::shared().emails()), QList<QString>{"real@shop.in"});
    }

    void anAccountWhoseSecretWentIsLeftOut()
    {
        QVERIFY(awaitTask(SavedAccounts::shared().save(QStringLiteral("kept@shop.in"), QStringLiteral("k"))));
        QVERIFY(awaitTask(SavedAccounts::shared().save(QStringLiteral("gone@shop.in"), QStringLiteral("g"))));
        awaitTask(forget(QStringLiteral("gone@shop.in")));
        QCOMPARE(emailsOf(*awaitTask(SavedAccounts::shared().accounts())), QList<QString>{"kept@shop.in"});
    }

    void nothingGoesToThePreferences()
    {
        QVERIFY(awaitTask(
            SavedAccounts::shared().save(QStringLiteral("p@shop.in"), QStringLiteral("very private"))));
        QSettings settings;
        // Scans every preference key and value: no key may contain an '@', and no value may
        // contain the saved password.
        for (const QString &key : settings.allKeys()) {
            QVERIFY(!key.contains(u'@'));
            QVERIFY(!settings.value(key).toString().contains(QStringLiteral("very private")));
        }
    }
};

VANTREL_QTEST_GUILESS_MAIN(TestSavedAccounts)
#include "tst_saved_accounts.moc"
