// The holders of the password change and of account switching, over services that answer as each case needs.
#include "account_fakes.h"
#include "await_task.h"

#include "blocs/auth/change_password_cubit.h"
#include "blocs/auth/switch_account_cubit.h"
#include "test_main.h"

#include <QtTest>

namespace {

// Records the index of every state the holder emits, in order.
template <class Holder> void record(Holder &holder, QList<int> &indices)
{
    QObject::connect(&holder, &CubitBase::changed, &holder,
                     [&holder, &indices] { indices << int(holder.state().index()); });
}

QString passwordOf(const FakeSavedAccounts &saved, const QString &email)
{
    for (const SavedAccount &account : saved.stored)
        if (account.email == email)
            return account.password;
    return {};
}

} // namespace

class TstAccountCubits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An accepted change reaches every saved spelling of the e-mail, and nothing else.
    void anAcceptedChangeReachesTheSavedAccount()
    {
        FakeAuth auth;
        FakeSavedAccounts saved;
        saved.stored = {SavedAccount{QStringLiteral("Owner@Shop.in"), QStringLiteral("old")},
                        SavedAccount{QStringLiteral("other@shop.in"), QStringLiteral("theirs")}};
        QCOMPARE(saved.stored.size(), 2);
        ChangePasswordCubit cubit(auth, saved);
        QList<int> states;
        record(cubit, states);
        awaitTask(cubit.change(QStringLiteral("owner@shop.in"), QStringLiteral("old"),
                               QStringLiteral("fresh 123"), QStringLiteral("fresh 123")));
        QCOMPARE(auth.calls, QStringList{"password old fresh 123 fresh 123"});
        QCOMPARE(states, (QList<int>{1, 3})); // loading, done
        QVERIFY(std::get<ChangePasswordDone>(cubit.state()).accepted);
        QCOMPARE(passwordOf(saved, QStringLiteral("Owner@Shop.in")), QStringLiteral("fresh 123"));
        QCOMPARE(passwordOf(saved, QStringLiteral("other@shop.in")), QStringLiteral("theirs"));
        QCOMPARE(saved.stored.size(), 2);
        QVERIFY(!cubit.busy());
    }

    void theAnswerDecidesTheState_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("keychainFails");
        QTest::addColumn<QString>("message"); // empty: ChangePasswordDone
        QTest::addColumn<QString>("savedPassword");
        QTest::newRow("refused") << true << false << false << "Old password is incorrect"
                                 << "old";
        QTest::newRow("answered without accepting") << false << false << false << ""
                                                    << "old";
        QTest::newRow("accepted, the secret service fails") << false << true << true << ""
                                                            << "old";
    }

    void theAnswerDecidesTheState()
    {
        QFETCH(bool, refused);
        QFETCH(bool, accepted);
        QFETCH(bool, keychainFails);
        QFETCH(QString, message);
        QFETCH(QString, savedPassword);
        FakeAuth auth;
        if (refused)
            auth.passwordChange = refusal(QStringLiteral("Old password is incorrect"));
        else
            auth.passwordChange = accepted;
        FakeSavedAccounts saved;
        saved.stored = {{QStringLiteral("owner@shop.in"), QStringLiteral("old")}};
        if (keychainFails)
            saved.failure = keychainFailure();
        ChangePasswordCubit cubit(auth, saved);
        awaitTask(cubit.change(QStringLiteral("owner@shop.in"), QStringLiteral("old"),
                               QStringLiteral("fresh 123"), QStringLiteral("fresh 123")));
        if (message.isEmpty()) {
            QCOMPARE(std::get<ChangePasswordDone>(cubit.state()).accepted, accepted);
        } else {
            QCOMPARE(std::get<ChangePasswordFailed>(cubit.state()).message, message);
        }
        QCOMPARE(saved.stored.value(0).password, savedPassword);
        // Whatever the answer, the screen may send again.
        QVERIFY(!cubit.busy());
    }

    void theSavedAccountsAreListed_data()
    {
        QTest::addColumn<bool>("keychainFails");
        QTest::newRow("read") << false;
        QTest::newRow("no secret service") << true;
    }

    void theSavedAccountsAreListed()
    {
        QFETCH(bool, keychainFails);
        FakeAuth auth;
        FakeSavedAccounts saved;
        saved.stored = {{QStringLiteral("a@shop.in"), QStringLiteral("1")},
                        {QStringLiteral("b@shop.in"), QStringLiteral("2")}};
        if (keychainFails)
            saved.failure = keychainFailure();
        SwitchAccountCubit cubit(auth, saved);
        QVERIFY(std::holds_alternative<SwitchAccountLoading>(cubit.state()));
        awaitTask(cubit.getAccounts());
        const QList<SavedAccount> listed = std::get<SwitchAccountLoaded>(cubit.state()).accounts;
        QCOMPARE(listed.size(), keychainFails ? 0 : 2);
        if (!keychainFails)
            QCOMPARE(listed[1].email, QStringLiteral("b@shop.in"));
        QVERIFY(auth.calls.isEmpty());
    }

    // Sign out, then in with the saved password; the home screen follows even a refused sign-in, but a
    // failed sign-out stops at the list with nothing signed in.
    void aSwitchSignsOutThenIn_data()
    {
        QTest::addColumn<bool>("signOutFails");
        QTest::addColumn<bool>("signInRefused");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("switched");
        const QStringList both{"sign out", "sign in b@shop.in 2"};
        QTest::newRow("switched") << false << false << both << true;
        QTest::newRow("sign-in refused") << false << true << both << true;
        QTest::newRow("sign-out failed") << true << false << QStringList{"sign out"} << false;
    }

    void aSwitchSignsOutThenIn()
    {
        QFETCH(bool, signOutFails);
        QFETCH(bool, signInRefused);
        QFETCH(QStringList, calls);
        QFETCH(bool, switched);
        FakeAuth auth;
        if (signOutFails)
            auth.signedOut = keychainFailure();
        if (signInRefused)
            auth.signedIn = refusal(QStringLiteral("Invalid email or password"), 401);
        FakeSavedAccounts saved;
        saved.stored = {{QStringLiteral("b@shop.in"), QStringLiteral("2")}};
        SwitchAccountCubit cubit(auth, saved);
        awaitTask(cubit.getAccounts());
        awaitTask(cubit.switchTo(QStringLiteral("b@shop.in"), QStringLiteral("2")));
        QCOMPARE(auth.calls, calls);
        QCOMPARE(std::holds_alternative<SwitchAccountSwitched>(cubit.state()), switched);
        if (!switched)
            QCOMPARE(std::get<SwitchAccountLoaded>(cubit.state()).accounts.size(), 1);
        // Once switched, another tap sends nothing.
        awaitTask(cubit.switchTo(QStringLiteral("b@shop.in"), QStringLiteral("2")));
        QCOMPARE(auth.calls.size(), switched ? calls.size() : calls.size() * 2);
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstAccountCubits)
#include "tst_account_cubits.moc"
