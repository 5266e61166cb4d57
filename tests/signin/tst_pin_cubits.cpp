// The PIN holders over a service that answers as each case needs: setting and changing, the check of the PIN
// dialog, and the check-then-delete of the PIN screen.
#include "await_task.h"

#include "blocs/pin/delete_pin_cubit.h"
#include "blocs/pin/pin_check_cubit.h"
#include "blocs/pin/set_pin_cubit.h"
#include "services/set_or_change_pin.h"
#include "test_main.h"

#include <QtTest>

namespace {

// Builds a refused Failure with status 400 and the given backend message. The PIN holders are
// expected to pass this message on in their failure states: SetPinFailed in savingThePin and
// DeletePinCheckFailed in deletingThePin.
Failure refusal(const QString &message)
{
    Failure failure;
    failure.kind = Failure::Kind::refused;
    failure.status = 400;
    failure.backendMessage = message;
    return failure;
}

// Builds an unreachable Failure with no status and only a reason text. theDialogsCheck expects
// PinCheckCubit to show this reason as its failure message.
Failure unreachable()
{
    Failure failure;
    failure.kind = Failure::Kind::unreachable;
    failure.reason = QStringLiteral("Connection refused");
    return failure;
}

// Implements PinService with answers set by each test. Every call appends a line such as "change
// 654321 123456" to calls, so a test can compare both the order and the arguments. Each call
// returns the outcome held in its field, and each field starts as success.
class FakePins : public PinService {
public:
    // Mutable because every PinService method here is a const override, yet each one must still
    // record its call.
    mutable QStringList calls;
    Outcome<bool> status{true};
    Outcome<bool> verified{true};
    // setPin and changePin both return this one outcome, so a single refusal covers both save
    // paths.
    Done written{std::monostate{}}; // the first PIN or a change
    Done deleted{std::monostate{}};

    QCoro::Task<Outcome<bool>> pinStatus() const override
    {
        calls << QStringLiteral("status");
        // The field is read when the call is made, not when the cubit is built. A test can
        // therefore change a field between awaits and get a different next answer, as
        // theDialogsCheck does.
        co_return Outcome<bool>(status);
    }
    QCoro::Task<Outcome<bool>> verifyPin(qint64 pin) const override
    {
        calls << QStringLiteral("verify %1").arg(pin);
        co_return Outcome<bool>(verified);
    }
    QCoro::Task<Done> setPin(qint64 pin) const override
    {
        calls << QStringLiteral("set %1").arg(pin);
        co_return Done(written);
    }
    QCoro::Task<Done> changePin(qint64 oldPin, qint64 newPin) const override
    {
        calls << QStringLiteral("change %1 %2").arg(oldPin).arg(newPin);
        co_return Done(written);
    }
    QCoro::Task<Done> deletePin(qint64 pin) const override
    {
        calls << QStringLiteral("delete %1").arg(pin);
        co_return Done(deleted);
    }
};

} // namespace

class TstPinCubits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the save mode, whether the backend refuses, and the one service call
    // expected. A change passes 654321 as the old PIN and 123456 as the new one.
    void savingThePin_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("the first PIN") << false << false << QStringList{"set 123456"};
        QTest::newRow("a change") << true << false << QStringList{"change 654321 123456"};
        QTest::newRow("a refused change") << true << true << QStringList{"change 654321 123456"};
    }

    void savingThePin()
    {
        QFETCH(bool, change);
        QFETCH(bool, refused);
        QFETCH(QStringList, calls);
        FakePins pins;
        if (refused)
            pins.written = refusal(QStringLiteral("Old pin is incorrect"));
        SetPinCubit cubit(pins);
        // An empty old PIN must lead the cubit to setPin. An old PIN of 654321 must lead it to
        // changePin(654321, 123456).
        awaitTask(cubit.save(change ? std::optional<qint64>(654321) : std::nullopt, 123456));
        QCOMPARE(pins.calls, calls);
        // On refusal the state must carry the backend message unchanged. On success
        // SetPinSaved.changed tells a first PIN apart from a change.
        if (refused)
            QCOMPARE(std::get<SetPinFailed>(cubit.state()).message, QStringLiteral("Old pin is incorrect"));
        else
            QCOMPARE(std::get<SetPinSaved>(cubit.state()).changed, change);
    }

    // The PIN dialog: the backend's answer, a failed check that can be tried again, and the lock's status.
    void theDialogsCheck()
    {
        FakePins pins;
        PinCheckCubit cubit(pins);
        // The status call passes the service's answer through; FakePins answers true by default.
        QCOMPARE(*awaitTask(cubit.pinStatus()), true);

        // An unreachable backend gives PinCheckFailed with the reason as its message. checking()
        // must be false again afterwards, so the dialog can retry.
        pins.verified = unreachable();
        awaitTask(cubit.verify(123456));
        QCOMPARE(std::get<PinCheckFailed>(cubit.state()).message, QStringLiteral("Connection refused"));
        QVERIFY(!cubit.checking());

        // A backend "false" is a completed check, PinChecked with verified false, not a failure.
        pins.verified = false;
        awaitTask(cubit.verify(123456));
        QCOMPARE(std::get<PinChecked>(cubit.state()).verified, false);
        pins.verified = true;
        awaitTask(cubit.verify(123456));
        QCOMPARE(std::get<PinChecked>(cubit.state()).verified, true);
        // One status call, then all three verify calls reached the service, including the one
        // after the failure.
        QCOMPARE(pins.calls, (QStringList{"status", "verify 123456", "verify 123456", "verify 123456"}));
    }

    // One row per outcome of verify-then-delete. The state column holds the index of the expected
    // DeletePinState alternative.
    void deletingThePin_data()
    {
        // 1 answers true and 0 answers false.
        QTest::addColumn<int>("verified"); // -1: the check fails
        QTest::addColumn<bool>("deleteFails");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("state"); // the index in DeletePinState
        // Only a verified PIN may lead to a delete call. A wrong PIN or a failed check must stop
        // after the verify call.
        const QStringList checked{"verify 12345"}, both{"verify 12345", "delete 12345"};
        // Each expected index is taken from a DeletePinState built from that alternative, so the
        // expectation follows the variant's order of alternatives.
        QTest::newRow("deleted") << 1 << false << both << int(DeletePinState(DeletePinDeleted{}).index());
        QTest::newRow("wrong PIN") << 0 << false << checked
                                   << int(DeletePinState(DeletePinIncorrect{}).index());
        QTest::newRow("the check fails")
            << -1 << false << checked << int(DeletePinState(DeletePinCheckFailed{}).index());
        QTest::newRow("the deletion fails")
            << 1 << true << both << int(DeletePinState(DeletePinNotDeleted{}).index());
    }

    void deletingThePin()
    {
        QFETCH(int, verified);
        QFETCH(bool, deleteFails);
        QFETCH(QStringList, calls);
        QFETCH(int, state);
        FakePins pins;
        // A refused verify must end in DeletePinCheckFailed, not DeletePinIncorrect, and it keeps
        // the backend message.
        if (verified < 0)
            pins.verified = refusal(QStringLiteral("Too many attempts"));
        else
            pins.verified = verified == 1;
        if (deleteFails)
            pins.deleted = refusal(QStringLiteral("pin is not deleted"));
        DeletePinCubit cubit(pins);
        // A leading zero does not travel: "012345" is 12345.
        awaitTask(cubit.verifyThenDelete(*PinService::parsePin(QStringLiteral("012345"))));
        QCOMPARE(pins.calls, calls);
        QCOMPARE(int(cubit.state().index()), state);
        // The cubit must be idle again whatever the outcome, including a refused deletion.
        QVERIFY(!cubit.busy());
        if (verified < 0)
            QCOMPARE(std::get<DeletePinCheckFailed>(cubit.state()).message,
                     QStringLiteral("Too many attempts"));
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstPinCubits)
#include "tst_pin_cubits.moc"
